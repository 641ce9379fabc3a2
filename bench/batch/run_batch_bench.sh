#!/usr/bin/env bash
# Times tavbatch on a realistic load against copying the same batch files once
# with cp, in the same run, and prints the ratio and tavbatch's peak memory.
#   bench/batch/run_batch_bench.sh [build-dir] [rounds]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/bench/bench_lib.sh"
build=$(cd "${1:-$root/build}" && pwd)
rounds=${2:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/bench/batch/make_news_load" "$work/load" 30 20000 20 100000 1 4
measure="$build/bench/batch/measure_command"
tavbatch_times=(); cp_times=(); durable_times=(); rss=0
for round in $(seq "$rounds"); do
  rm -rf "$work/run" "$work/copy"
  cp -r "$work/load" "$work/run"
  sed -i "s|$work/load/|$work/run/|" "$work/run/tavik.ini"
  sync
  out=$("$measure" cp -r "$work/load/spool/articles" "$work/copy" 2>&1 >/dev/null)
  cp_times+=("$(seconds "$out")")
  rm -rf "$work/copy"
  # tavbatch syncs what it filed before it deletes a batch; so does this copy.
  out=$("$measure" sh -c "cp -r '$work/load/spool/articles' '$work/copy' && sync '$work/copy'/*" 2>&1 >/dev/null)
  durable_times+=("$(seconds "$out")")
  out=$(cd "$work/run" && TAVIK="$work/run" "$measure" "$build/batch/tavbatch" 2>&1 >/dev/null | tail -1)
  tavbatch_times+=("$(seconds "$out")")
  r=$(maxrss_kb "$out")
  (( r > rss )) && rss=$r
  if ls "$work/run/spool/articles" | grep -q .; then echo "batches left behind: $out"; exit 1; fi
done
echo "cp       : $(stats "${cp_times[@]}") s"
echo "cp + sync: $(stats "${durable_times[@]}") s"
echo "tavbatch : $(stats "${tavbatch_times[@]}") s"
awk -v t="$(median "${tavbatch_times[@]}")" -v c="$(median "${cp_times[@]}")" \
  'BEGIN {printf "ratio tavbatch/cp (medians): %.2f (target <= 3, aim 2)\n", t / c}'
awk -v t="$(median "${tavbatch_times[@]}")" -v c="$(median "${durable_times[@]}")" \
  'BEGIN {printf "ratio tavbatch/(cp + sync) (medians): %.2f\n", t / c}'
echo "tavbatch peak memory: $((rss / 1024)) MB (target < 64 MB)"
