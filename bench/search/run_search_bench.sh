#!/usr/bin/env bash
# Builds a group of about 60 MB with tavbatch and times group search for a
# string that does not occur (so the whole file is read) against
# "grep -F -i -c" for the same string on the same group file, in the same
# run, and prints the ratio of the medians (goal <= 2, aim 1).
#   bench/search/run_search_bench.sh [build-dir] [rounds] [pattern]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
BENCH_DIGITS=4
source "$root/bench/bench_lib.sh"
build=$(cd "${1:-$root/build}" && pwd)
rounds=${2:-7}
pattern=${3:-quetzalcoatl}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "The reader's group search for a string that occurs nowhere (so the whole group file is read),"
echo "against grep -F -i -c on the same file. Medians of $rounds rounds."

# One group, 22,000 articles of 1 to 3 KB of body (and long References).
"$build/bench/batch/make_news_load" "$work" 1 22000 10 0 1 3 >/dev/null
(cd "$work" && TAVIK="$work" "$build/batch/tavbatch" >/dev/null)
file="$work/spool/news/newsbase/grp0"
echo "group file: $(( $(stat -c %s "$file") / 1000000 )) MB, pattern \"$pattern\""

export LC_ALL=C
grep -F -i -c -- "$pattern" "$file" >/dev/null || true  # into the page cache
grep_times=()
for round in $(seq "$rounds"); do
  out=$("$build/bench/batch/measure_command" grep -F -i -c -- "$pattern" "$file" 2>&1 >/dev/null)
  grep_times+=("$(seconds "$out")")
done
out=$(cd "$work" && TAVIK="$work" "$build/bench/search/search_bench" bench.group0 "$pattern" "$rounds")
sed -n '1,2p' <<<"$out"
search_times=($(sed -n 's/^round=//p' <<<"$out"))

echo "grep -F -i -c: $(stats "${grep_times[@]}") s"
echo "group search : $(stats "${search_times[@]}") s"
awk -v s="$(median "${search_times[@]}")" -v g="$(median "${grep_times[@]}")" \
  'BEGIN {printf "ratio search/grep (medians): %.2f (goal <= 2, aim 1)\n", s / g}'
