#!/usr/bin/env bash
# CPU of the stand-alone program (JACK dummy, 48 kHz, 256 frames, default
# quality) over 10 s with the editor shown, then with its window minimised.
# Minimising needs a window manager on the virtual display: twm.
#   bench/editor_cpu.sh build/Tessivox_artefacts/Release/Standalone/Tessivox
source "$(dirname "$0")/../tests/standalone/smoke_lib.sh" "$@"
command -v twm >/dev/null || fail "needs twm to minimise the window"
smoke_start_display
twm >/dev/null 2>&1 & SMOKE_PIDS+=($!)
sleep 0.5
smoke_start_jack 48000 256
smoke_write_settings 48000 256
smoke_launch
smoke_wait_playing
sleep 3
ticks() { awk '{print $14 + $15}' /proc/$SMOKE_APP_PID/stat; }
# nanoseconds on a CPU, summed over the program's threads
ns() { cat /proc/$SMOKE_APP_PID/task/*/schedstat | awk '{s += $1} END {printf "%d", s}'; }
measure() {
  local a b na nb
  a=$(ticks); na=$(ns); sleep 10; b=$(ticks); nb=$(ns)
  echo "stat: $(echo "scale=2; ($b - $a) / $(getconf CLK_TCK) / 10 * 100" | bc) %, schedstat: $(echo "scale=2; ($nb - $na) / 100000000" | bc) %"
}
echo "open: $(measure) of one core"
xdotool windowminimize "$SMOKE_WINDOW"
sleep 2
xprop -id "$SMOKE_WINDOW" WM_STATE | grep -i "window state" || true
echo "minimised: $(measure) of one core"
# End the program before the JACK server goes: a server stopped under a live
# client leaves its entry in JACK's table of servers, which has eight.
kill "$SMOKE_APP_PID"; wait "$SMOKE_APP_PID" || true; SMOKE_APP_PID=""
