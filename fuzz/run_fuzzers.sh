#!/bin/bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz and runs every target for the
# given time, at most <jobs> targets at once. Exits non-zero when any target
# crashes, leaks, hangs or breaks a check; the inputs are then in
# build-fuzz/fuzz-artifacts/<target>/ (keep each one under
# fuzz/regressions/<target>/ once it is fixed).
#
# Usage: fuzz/run_fuzzers.sh [seconds-per-target] [jobs] [target ...]
#   CI:    fuzz/run_fuzzers.sh 20
#   Long:  TAVIK_FUZZ_KEEP_GOING=1 fuzz/run_fuzzers.sh 1800 10
# With TAVIK_FUZZ_KEEP_GOING=1 a target goes on after a finding (libFuzzer's
# fork mode), so one long run collects every finding.
set -eu
seconds=${1:-20}
jobs=${2:-10}
[ $# -ge 2 ] && shift 2 || shift $#
here=$(cd "$(dirname "$0")" && pwd)
source=$(cd "$here/.." && pwd)
build=${TAVIK_FUZZ_BUILD:-$source/build-fuzz}

all="batch article_scanner active_file index history_batch history_expire snews_expire snews_convert ini terminal_input reader_files reader_index mime_message"
targets=${*:-$all}

CC=clang CXX=clang++ cmake -S "$source" -B "$build" -G Ninja -DTAVIK_FUZZ=ON -DTAVIK_SANITIZE=ON \
  -DTAVIK_BENCH=OFF >/dev/null
build_targets=fuzz_seed_writer
for t in $targets; do build_targets="$build_targets ${t}_fuzzer"; done
# shellcheck disable=SC2086
cmake --build "$build" -j"$(nproc)" --target $build_targets >/dev/null
"$here/make_seeds.sh" "$build" >/dev/null

dictionary() {
  case $1 in
    batch|article_scanner) echo news ;;
    ini) echo ini ;;
    terminal_input) echo terminal ;;
    mime_message) echo mime ;;
    *) echo stored ;;
  esac
}

mkdir -p "$build/fuzz-logs"
run_one() {
  t=$1
  corpus=$build/fuzz-corpus/$t
  artifacts=$build/fuzz-artifacts/$t
  mkdir -p "$corpus" "$artifacts"
  keep_going=""
  if [ "${TAVIK_FUZZ_KEEP_GOING:-0}" = 1 ]; then
    keep_going="-fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1"
  fi
  before=$(ls "$artifacts" | wc -l)
  # shellcheck disable=SC2086
  if "$build/fuzz/${t}_fuzzer" $keep_going -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 \
      -dict="$here/dictionaries/$(dictionary "$t").dict" -artifact_prefix="$artifacts/" \
      -print_final_stats=1 "$corpus" "$build/fuzz-seeds/$t" >"$build/fuzz-logs/$t.log" 2>&1; then
    [ "$(ls "$artifacts" | wc -l)" = "$before" ] || {
      echo "$t: FAILED, new inputs in $artifacts/"
      return 1
    }
    echo "$t: ok ($(ls "$corpus" | wc -l) corpus files)"
  else
    echo "$t: FAILED, see $build/fuzz-logs/$t.log and $artifacts/"
    return 1
  fi
}

status=0
pids=""
running=0
for t in $targets; do
  run_one "$t" &
  pids="$pids $!"
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
for pid in $pids; do
  wait "$pid" || status=1
done
exit $status
