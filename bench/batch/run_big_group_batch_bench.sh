#!/usr/bin/env bash
# Times tavbatch filing the bench load (30 groups, 20,000 articles, 64 MB of
# batches, a history of 100,000 lines) into empty groups, against filing the
# same load when three of its groups already hold 1,000,000 index records
# each (made directly, not filed; the same history in both runs). Goal: the
# second within 10 % of the first, on tmpfs (nothing synced: tavbatch's own
# work) and on the disk.
#   bench/batch/run_big_group_batch_bench.sh [build-dir] [rounds]
# BENCH_TMPFS and BENCH_DISK choose the directories, BENCH_PLACES the places.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/bench/bench_lib.sh"
build=$(cd "${1:-$root/build}" && pwd)
rounds=${2:-9}
measure="$build/bench/batch/measure_command"
works=()
trap 'rm -rf "${works[@]}"' EXIT

# Files the batches of installation $1 once in a copy of it; appends the
# seconds to the array named $2.
file_once() {
  local -n times=$2
  copy_installation "$1" "$work/run"
  sync
  local out
  out=$(cd "$work/run" && TAVIK="$work/run" "$measure" "$build/batch/tavbatch" 2>&1 >/dev/null | tail -1)
  grep -q "status=0" <<<"$out" || { echo "tavbatch failed: $out" >&2; exit 1; }
  if ls "$work/run/spool/articles" | grep -q .; then echo "batches left behind" >&2; exit 1; fi
  times+=("$(seconds "$out")")
}

for place in ${BENCH_PLACES:-tmpfs disk}; do
  if ! dir=$(place_dir "$place"); then echo "$place: no such place, skipped"; continue; fi
  work=$(mktemp -d "$dir/tavik-bench.XXXXXX")
  works+=("$work")
  "$build/bench/batch/make_news_load" "$work/empty" 30 20000 20 100000 1 4 >/dev/null
  cp -r "$work/empty" "$work/full"
  sed -i "s|$work/empty/|$work/full/|" "$work/full/tavik.ini"
  for g in 0 1 2; do
    "$build/bench/batch/make_big_group" "$work/full/spool/news" "bench.group$g" 1000000 >/dev/null
  done
  empty=(); full=()
  for round in $(seq "$rounds"); do
    file_once "$work/empty" empty
    file_once "$work/full" full
  done
  echo "$place ($dir), $rounds rounds:"
  echo "  into empty groups                     : $(stats "${empty[@]}") s"
  echo "  three groups of 1,000,000 records each: $(stats "${full[@]}") s"
  ratio "  full / empty (medians; goal <= 1.10):" full empty
  rm -rf "$work"
done
