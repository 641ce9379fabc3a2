#!/usr/bin/env bash
# Times tavbatch on the benchmark's load compressed with gzip ("#! gunbatch")
# against gzip -dc of the same batches plus tavbatch on the plain load, and
# reports articles per second for both runs; then runs link_fetch_bench.
#   bench/link/run_compressed_bench.sh [build-dir] [rounds]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/bench/bench_lib.sh"
build=$(cd "${1:-$root/build}" && pwd)
rounds=${2:-3}
articles=20000
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "tavbatch filing the bench load ($articles articles) compressed with gzip (#! gunbatch), against"
echo "gzip -dc of the same batches plus tavbatch on the plain load; then tavlink fetching from a"
echo "private INN (link_fetch_bench). Medians of $rounds rounds."

"$build/bench/batch/make_news_load" "$work/load" 30 "$articles" 20 100000 1 4
measure="$build/bench/batch/measure_command"
mkdir -p "$work/packed"
for batch in "$work/load/spool/articles"/*; do
  { echo '#! gunbatch'; gzip -c "$batch"; } >"$work/packed/$(basename "$batch")"
done
plain_times=(); packed_times=(); gzip_times=()
run() {  # $1: the batches to file
  rm -rf "$work/run"
  cp -r "$work/load" "$work/run"
  rm -rf "$work/run/spool/articles"
  cp -r "$1" "$work/run/spool/articles"
  sed -i "s|$work/load/|$work/run/|" "$work/run/tavik.ini"
  sync
  out=$(cd "$work/run" && TAVIK="$work/run" "$measure" "$build/batch/tavbatch" 2>&1 >/dev/null | tail -1)
  if ls "$work/run/spool/articles" | grep -q .; then echo "batches left behind" >&2; exit 1; fi
  seconds "$out"
}
for round in $(seq "$rounds"); do
  out=$("$measure" sh -c "for f in '$work/packed'/*; do tail -n +2 \"\$f\" | gzip -dc; done >/dev/null" 2>&1 >/dev/null)
  gzip_times+=("$(seconds "$out")")
  plain_times+=("$(run "$work/load/spool/articles")")
  packed_times+=("$(run "$work/packed")")
done
echo "gzip -dc           : $(stats "${gzip_times[@]}") s"
echo "tavbatch, plain    : $(stats "${plain_times[@]}") s"
echo "tavbatch, gunbatch : $(stats "${packed_times[@]}") s"
awk -v g="$(median "${gzip_times[@]}")" -v p="$(median "${plain_times[@]}")" \
  -v c="$(median "${packed_times[@]}")" -v n="$articles" 'BEGIN {
    printf "plain %.0f articles/s, gunbatch %.0f articles/s\n", n / p, n / c
    printf "gunbatch / (gzip -dc + plain) (medians): %.2f (target <= 1)\n", c / (g + p) }'
if [ -x "$build/bench/link/link_fetch_bench" ]; then
  "$build/bench/link/link_fetch_bench" "$articles" "$rounds"
fi
if [ -x "$build/bench/link/mail_fetch_bench" ]; then
  "$build/bench/link/mail_fetch_bench" 10000 "$rounds" 100
fi
