#!/usr/bin/env bash
# Times tavexpir removing about half of every group of the unbatcher's bench
# load against copying all group files once with cp, and tavconv rebuilding
# every native index against reading all group files once, in the same run.
#   bench/expire/run_expire_bench.sh [build-dir] [rounds]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/bench/bench_lib.sh"
build=$(cd "${1:-$root/build}" && pwd)
rounds=${2:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
measure="$build/bench/batch/measure_command"

# The unbatcher's load, filed once (SnewsCompat is on: the news base is also
# in the SNEWS layout), then dated so that half of every group is 20 days old.
"$build/bench/batch/make_news_load" "$work/filed" 30 20000 20 100000 1 4
(cd "$work/filed" && TAVIK="$work/filed" "$build/batch/tavbatch" >/dev/null)
"$build/bench/expire/age_history" "$work/filed/spool/news/history.snw"
# In the SNEWS layout every group has its ".idx", also those still empty.
for group in "$work/filed/spool/news/newsbase/"*; do
  case "$(basename "$group")" in *.*) ;; *) [ -e "$group.idx" ] || : >"$group.idx" ;; esac
done
sync

cp_times=(); durable_times=(); expire_times=(); read_times=(); conv_times=()
for round in $(seq "$rounds"); do
  rm -rf "$work/run" "$work/copy"
  cp -r "$work/filed" "$work/run"
  sed -i "s|$work/filed/|$work/run/|" "$work/run/tavik.ini"
  sync
  out=$("$measure" cp -r "$work/filed/spool/news/newsbase" "$work/copy" 2>&1 >/dev/null)
  cp_times+=("$(seconds "$out")")
  rm -rf "$work/copy"
  # tavexpir syncs every file it rewrites before it replaces the old one; so
  # does this copy.
  out=$("$measure" sh -c "cp -r '$work/filed/spool/news/newsbase' '$work/copy' && sync '$work/copy'/*" 2>&1 >/dev/null)
  durable_times+=("$(seconds "$out")")
  out=$(cd "$work/run" && TAVIK="$work/run" "$measure" "$build/expire/tavexpir" 10 2>&1 >"$work/report")
  expire_times+=("$(seconds "$out")")
  grep -q "status=0" <<<"$out" || { echo "tavexpir failed: $out"; exit 1; }
  grep -q "articles deleted" "$work/report" || { cat "$work/report"; echo "$out"; exit 1; }

  rm -rf "$work/run" "$work/copy"
  cp -r "$work/filed" "$work/run"
  sed -i "s|$work/filed/|$work/run/|" "$work/run/tavik.ini"
  sync
  out=$("$measure" sh -c "cat '$work/run/spool/news/newsbase/'grp* >/dev/null" 2>&1)
  read_times+=("$(seconds "$out")")
  out=$(cd "$work/run" && TAVIK="$work/run" "$measure" "$build/convert/tavconv" 2>&1 >/dev/null)
  conv_times+=("$(seconds "$out")")
  grep -q "status=0" <<<"$out" || { echo "tavconv failed: $out"; exit 1; }
  for cdx in "$work/filed/spool/news/newsbase/"*.cdx; do
    cmp -s "$cdx" "$work/run/spool/news/newsbase/$(basename "$cdx")" ||
      { echo "tavconv index differs: $cdx"; exit 1; }
  done
done
tail -4 "$work/report"
echo "cp group files : $(stats "${cp_times[@]}") s"
echo "cp + sync      : $(stats "${durable_times[@]}") s"
echo "tavexpir 10    : $(stats "${expire_times[@]}") s"
echo "read group files: $(stats "${read_times[@]}") s"
echo "tavconv        : $(stats "${conv_times[@]}") s"
awk -v t="$(median "${expire_times[@]}")" -v c="$(median "${cp_times[@]}")" \
  'BEGIN {printf "ratio tavexpir/cp (medians): %.2f (target <= 3, aim 1.5)\n", t / c}'
awk -v t="$(median "${expire_times[@]}")" -v c="$(median "${durable_times[@]}")" \
  'BEGIN {printf "ratio tavexpir/(cp + sync) (medians): %.2f\n", t / c}'
awk -v t="$(median "${conv_times[@]}")" -v c="$(median "${read_times[@]}")" \
  'BEGIN {printf "ratio tavconv/read (medians): %.2f (target <= 2)\n", t / c}'
