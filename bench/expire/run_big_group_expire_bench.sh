#!/usr/bin/env bash
# Times tavexpir on one group of 1,000,000 short articles (made directly, not
# filed) removing the older half, against copying that group file, with the
# medians of several rounds. Goal: at most the copy. BENCH_BODY gives the
# articles bodies of about that many bytes instead of one short line.
#   tmpfs: against cp of the group file; nothing is synced;
#   disk:  against cp of the group file followed by an fsync of the copy,
#          since tavexpir syncs every file it rewrites.
#   bench/expire/run_big_group_expire_bench.sh [build-dir] [rounds]
# BENCH_TMPFS and BENCH_DISK choose the directories, BENCH_PLACES the places.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/bench/bench_lib.sh"
build=$(cd "${1:-$root/build}" && pwd)
rounds=${2:-5}
measure="$build/bench/batch/measure_command"
works=()
trap 'rm -rf "${works[@]}"' EXIT

for place in ${BENCH_PLACES:-tmpfs disk}; do
  if ! dir=$(place_dir "$place"); then echo "$place: no such place, skipped"; continue; fi
  work=$(mktemp -d "$dir/tavik-bench.XXXXXX")
  works+=("$work")
  "$build/bench/batch/make_news_load" "$work/big" 1 0 1 0 >/dev/null
  : >"$work/big/spool/news/history.snw"
  "$build/bench/batch/make_big_group" "$work/big/spool/news" bench.group0 1000000 \
    "$(( $(date +%s) - 20 * 86400 ))" 500000 ${BENCH_BODY:+"$BENCH_BODY"} >/dev/null
  group="$work/big/spool/news/newsbase/grp0"

  copy=(); expire=()
  for round in $(seq "$rounds"); do
    copy_installation "$work/big" "$work/run"
    rm -f "$work/copy"
    sync
    if [ "$place" = tmpfs ]; then
      out=$("$measure" cp "$group" "$work/copy" 2>&1 >/dev/null)
    else
      out=$("$measure" sh -c "cp '$group' '$work/copy' && sync '$work/copy'" 2>&1 >/dev/null)
    fi
    copy+=("$(seconds "$out")")
    out=$(cd "$work/run" && TAVIK="$work/run" "$measure" "$build/expire/tavexpir" 10 2>&1 >"$work/report")
    grep -q "status=0" <<<"$out" || { echo "tavexpir failed: $out"; cat "$work/report"; exit 1; }
    expire+=("$(seconds "$out")")
    grep -q " 00500000 01000000 " "$work/run/spool/news/active" ||
      { echo "half not removed:"; cat "$work/run/spool/news/active" "$work/report"; exit 1; }
  done
  echo "$place ($dir), $rounds rounds, group file of $(( $(stat -c %s "$group") / 1000000 )) MB;$(grep "articles deleted" "$work/report" | head -1)"
  if [ "$place" = tmpfs ]; then
    echo "  cp of the group file       : $(stats "${copy[@]}") s"
  else
    echo "  cp + fsync of the group file: $(stats "${copy[@]}") s"
  fi
  echo "  tavexpir 10                 : $(stats "${expire[@]}") s"
  ratio "  tavexpir / copy (medians; goal <= 1.00):" expire copy
  rm -rf "$work"
done
