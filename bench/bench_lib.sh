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
