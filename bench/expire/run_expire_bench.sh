#!/usr/bin/env bash
# Times tavexpir removing about half of every group of the unbatcher's bench
# load, and tavconv rebuilding every native index of it, in two places, each
# against its own anchor, with the medians of several rounds:
#   tmpfs: tavexpir against cp of all group files (it rewrites them, though
#          it copies only the half it keeps); nothing is synced;
#   disk:  tavexpir against cp of all group files followed by an fsync of
#          each copy, since tavexpir syncs every file it rewrites before it
#          replaces the old one;
#   both:  tavconv against one read of all group files (cat), which it must
#          read once to index them.
#   bench/expire/run_expire_bench.sh [build-dir] [rounds]
# BENCH_TMPFS and BENCH_DISK choose the directories, BENCH_PLACES the places.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/bench/bench_lib.sh"
build=$(cd "${1:-$root/build}" && pwd)
rounds=${2:-5}
measure="$build/bench/batch/measure_command"
works=()
trap 'rm -rf "${works[@]}"' EXIT
echo "tavexpir removing about half of every group of the tavbatch bench load, against copying all"
echo "its group files (cp on tmpfs, cp and an fsync of each copy on the disk), and tavconv rebuilding"
echo "every index against one read of the group files (cat). Medians of $rounds rounds."

for place in ${BENCH_PLACES:-tmpfs disk}; do
  if ! dir=$(place_dir "$place"); then echo "$place: no such place, skipped"; continue; fi
  work=$(mktemp -d "$dir/tavik-bench.XXXXXX")
  works+=("$work")
  # The unbatcher's load, filed once (SnewsCompat is on: the news base is
  # also in the SNEWS layout), then dated so that half of every group is 20
  # days old.
  "$build/bench/batch/make_news_load" "$work/filed" 30 20000 20 100000 1 4 >/dev/null
  (cd "$work/filed" && TAVIK="$work/filed" "$build/batch/tavbatch" >/dev/null)
  "$build/bench/expire/age_history" "$work/filed/spool/news/history.snw"
  # In the SNEWS layout every group has its ".idx", also those still empty.
  for group in "$work/filed/spool/news/newsbase/"*; do
    case "$(basename "$group")" in *.*) ;; *) [ -e "$group.idx" ] || : >"$group.idx" ;; esac
  done
  groups="$work/filed/spool/news/newsbase"

  copy=(); expire=(); read=(); conv=()
  for round in $(seq "$rounds"); do
    copy_installation "$work/filed" "$work/run"
    copy+=("$(time_copy "$place" "$groups" "$work/copy")")
    out=$(cd "$work/run" && TAVIK="$work/run" "$measure" "$build/expire/tavexpir" 10 2>&1 >"$work/report")
    expire+=("$(seconds "$out")")
    grep -q "status=0" <<<"$out" || { echo "tavexpir failed: $out"; exit 1; }
    grep -q "articles deleted" "$work/report" || { cat "$work/report"; echo "$out"; exit 1; }

    copy_installation "$work/filed" "$work/run"
    sync
    out=$("$measure" sh -c "cat '$work/run/spool/news/newsbase/'grp* >/dev/null" 2>&1)
    read+=("$(seconds "$out")")
    out=$(cd "$work/run" && TAVIK="$work/run" "$measure" "$build/convert/tavconv" 2>&1 >/dev/null)
    conv+=("$(seconds "$out")")
    grep -q "status=0" <<<"$out" || { echo "tavconv failed: $out"; exit 1; }
    for cdx in "$groups/"*.cdx; do
      cmp -s "$cdx" "$work/run/spool/news/newsbase/$(basename "$cdx")" ||
        { echo "tavconv index differs: $cdx"; exit 1; }
    done
  done
  echo "$place ($dir), $rounds rounds; $(grep "articles deleted" "$work/report" | head -1)"
  if [ "$place" = tmpfs ]; then
    echo "  cp of the group files  : $(stats "${copy[@]}") s"
  else
    echo "  cp + fsync of each copy: $(stats "${copy[@]}") s"
  fi
  echo "  tavexpir 10            : $(stats "${expire[@]}") s"
  echo "  read of the group files: $(stats "${read[@]}") s"
  echo "  tavconv                : $(stats "${conv[@]}") s"
  if [ "$place" = tmpfs ]; then
    ratio "  tavexpir / cp (medians):" expire copy
  else
    ratio "  tavexpir / (cp + fsync) (medians):" expire copy
  fi
  ratio "  tavconv / read (medians):" conv read
  rm -rf "$work"
done
