# The stand-alone program's CPU, for the bench/*_cpu.sh scripts: source it
# instead of smoke_lib.sh, which it brings along (the program is $1).
source "$(dirname "${BASH_SOURCE[0]}")/../tests/standalone/smoke_lib.sh" "$@"

# Nanoseconds on a CPU so far, summed over the program's threads (%.0f:
# mawk's %d stops at 2^31, about 2 s of CPU).
cpu_ns() { cat /proc/"$SMOKE_APP_PID"/task/*/schedstat | awk '{s += $1} END {printf "%.0f", s}'; }
# Clock ticks of user and system time so far, a coarser second opinion.
cpu_ticks() { awk '{print $14 + $15}' /proc/"$SMOKE_APP_PID"/stat; }

# cpu_measure [SECONDS]: the share of one core the program takes over the
# next SECONDS (10)
cpu_measure() {
  local seconds=${1:-10} na nb ta tb
  ta=$(cpu_ticks); na=$(cpu_ns); sleep "$seconds"; tb=$(cpu_ticks); nb=$(cpu_ns)
  echo "$(echo "scale=1; ($nb - $na) / $seconds / 10000000" | bc) % of one core" \
       "(stat: $(echo "scale=1; ($tb - $ta) * 100 / $(getconf CLK_TCK) / $seconds" | bc) %)"
}
