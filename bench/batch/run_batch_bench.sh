#!/usr/bin/env bash
# Times tavbatch on a realistic load (30 groups, 20,000 articles, 64 MB of
# batches, a history of 100,000 lines) in two places, each against its own
# anchor, with the medians of several rounds:
#   tmpfs: against cp of the batch files; nothing is synced, so the figure
#          is tavbatch's own work beside a plain copy;
#   disk:  against cp of the batch files followed by an fsync of each copy,
#          since tavbatch must have what it filed on the disk before it
#          deletes a batch.
# On tmpfs it also files the same batches over a history of 1,000,000 lines:
# the run should grow by no more than one read of that history (cat).
#   bench/batch/run_batch_bench.sh [build-dir] [rounds]
# BENCH_TMPFS and BENCH_DISK choose the directories, BENCH_PLACES the places.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/bench/bench_lib.sh"
build=$(cd "${1:-$root/build}" && pwd)
rounds=${2:-5}
measure="$build/bench/batch/measure_command"
works=()
trap 'rm -rf "${works[@]}"' EXIT
echo "tavbatch filing 30 groups, 20,000 articles (64 MB of batches) over a history of 100,000 lines,"
echo "against copying the batch files: cp on tmpfs, cp and an fsync of each copy on the disk;"
echo "on tmpfs also over a history of 1,000,000 lines against one read of it. Medians of $rounds rounds."

# Files the batches of installation $1 once in a copy of it; appends the
# seconds to the array named $2 and keeps the peak memory in rss.
file_once() {
  local -n times=$2
  copy_installation "$1" "$work/run"
  sync
  local out r
  out=$(cd "$work/run" && TAVIK="$work/run" "$measure" "$build/batch/tavbatch" 2>&1 >/dev/null | tail -1)
  grep -q "status=0" <<<"$out" || { echo "tavbatch failed: $out" >&2; exit 1; }
  if ls "$work/run/spool/articles" | grep -q .; then echo "batches left behind" >&2; exit 1; fi
  times+=("$(seconds "$out")")
  r=$(maxrss_kb "$out")
  if (( r > rss )); then rss=$r; fi
}

for place in ${BENCH_PLACES:-tmpfs disk}; do
  if ! dir=$(place_dir "$place"); then echo "$place: no such place, skipped"; continue; fi
  work=$(mktemp -d "$dir/tavik-bench.XXXXXX")
  works+=("$work")
  "$build/bench/batch/make_news_load" "$work/load" 30 20000 20 100000 1 4 >/dev/null
  anchor=(); tavbatch=(); rss=0
  for round in $(seq "$rounds"); do
    anchor+=("$(time_copy "$place" "$work/load/spool/articles" "$work/copy")")
    file_once "$work/load" tavbatch
  done
  if [ "$place" = tmpfs ]; then
    echo "tmpfs ($dir), $rounds rounds:"
    echo "  cp of the batches      : $(stats "${anchor[@]}") s"
    echo "  tavbatch               : $(stats "${tavbatch[@]}") s"
    ratio "  tavbatch / cp (medians):" tavbatch anchor
    echo "  tavbatch peak memory: $((rss / 1024)) MB"
    # The same batches over a history ten times as long.
    "$build/bench/batch/make_news_load" "$work/long" 30 20000 20 1000000 1 4 >/dev/null
    cat_times=(); long=()
    for round in $(seq "$rounds"); do
      out=$("$measure" cat "$work/long/spool/news/history.snw" 2>&1 >/dev/null)
      cat_times+=("$(seconds "$out")")
      file_once "$work/long" long
    done
    echo "  with 1,000,000 history lines: $(stats "${long[@]}") s, peak memory $((rss / 1024)) MB"
    awk -v l="$(median "${long[@]}")" -v s="$(median "${tavbatch[@]}")" -v c="$(median "${cat_times[@]}")" \
      'BEGIN {printf "  growth %.3f s against one read of that history (cat) %.3f s\n", l - s, c}'
    rm -rf "$work/long"
  else
    echo "disk ($dir), $rounds rounds:"
    echo "  cp + fsync of each copy: $(stats "${anchor[@]}") s"
    echo "  tavbatch               : $(stats "${tavbatch[@]}") s"
    ratio "  tavbatch / (cp + fsync) (medians):" tavbatch anchor
  fi
  rm -rf "$work"
done
