# Shell helpers shared by the benchmark scripts (sourced, not run).

# The seconds in a line of measure_command ("seconds=<s> maxrss_kb=<k> ...").
seconds() { sed 's/.*seconds=\([0-9.]*\).*/\1/' <<<"$1"; }
# The peak memory in kilobytes of such a line.
maxrss_kb() { sed 's/.*maxrss_kb=\([0-9]*\).*/\1/' <<<"$1"; }
# "min <a> median <b> max <c>" of the arguments; BENCH_DIGITS decimals (3).
stats() {
  printf '%s\n' "$@" | sort -g |
    awk -v d="${BENCH_DIGITS:-3}" '{a[NR]=$1} END {printf "min %.*f median %.*f max %.*f", d, a[1], d, a[int((NR+1)/2)], d, a[NR]}'
}
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

# Where the benchmarks run: "tmpfs" (BENCH_TMPFS, else /dev/shm), where a
# sync costs nothing and a figure shows the programs' own work, and "disk"
# (BENCH_DISK, else the build directory), where the syncs the programs owe
# their data count as well. place_dir prints the directory of a place, or
# fails when it has none of the right kind.
place_dir() {
  local dir kind
  case "$1" in
    tmpfs) dir=${BENCH_TMPFS:-/dev/shm} ;;
    disk) dir=${BENCH_DISK:-$build} ;;
  esac
  [ -d "$dir" ] && [ -w "$dir" ] || return 1
  kind=$(stat -f -c %T "$dir")
  if [ "$1" = tmpfs ]; then [ "$kind" = tmpfs ] || return 1; else [ "$kind" != tmpfs ] || return 1; fi
  echo "$dir"
}

# "<label> <median of a> / <median of b> = <ratio>": a and b are the names of
# two arrays of seconds.
ratio() {
  local -n over=$2 under=$3
  awk -v l="$1" -v t="$(median "${over[@]}")" -v c="$(median "${under[@]}")" \
    'BEGIN {printf "%s %.3f / %.3f = %.2f\n", l, t, c, t / c}'
}

# Copies the directory $1 to $2 and points the copy's tavik.ini at itself.
copy_installation() {
  rm -rf "$2"
  cp -r "$1" "$2"
  sed -i "s|$1/|$2/|" "$2/tavik.ini"
}

# Seconds of copying the directory $2 to $3 (removed first) in place $1: cp
# alone on tmpfs, cp and an fsync of each copy on the disk. Needs $measure.
time_copy() {
  local out
  rm -rf "$3"
  sync
  if [ "$1" = tmpfs ]; then
    out=$("$measure" cp -r "$2" "$3" 2>&1 >/dev/null)
  else
    out=$("$measure" sh -c "cp -r '$2' '$3' && sync '$3'/*" 2>&1 >/dev/null)
  fi
  seconds "$out"
}
