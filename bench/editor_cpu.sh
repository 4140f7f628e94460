#!/usr/bin/env bash
# CPU of the stand-alone program (JACK dummy, 48 kHz, 256 frames, default
# quality) over 10 s with the editor shown, then with its window minimised.
# Minimising needs a window manager on the virtual display: twm.
#   bench/editor_cpu.sh build/Tessivox_artefacts/Release/Standalone/Tessivox
source "$(dirname "$0")/cpu_lib.sh" "$@"
command -v twm >/dev/null || fail "needs twm to minimise the window"
smoke_start_display
twm >/dev/null 2>&1 & SMOKE_PIDS+=($!)
sleep 0.5
smoke_start_playing 48000 256
sleep 3
echo "open: $(cpu_measure)"
xdotool windowminimize "$SMOKE_WINDOW"
sleep 2
xprop -id "$SMOKE_WINDOW" WM_STATE | grep -i "window state" || true
echo "minimised: $(cpu_measure)"
# End the program before the JACK server goes: a server stopped under a live
# client leaves its entry in JACK's table of servers, which has eight.
kill "$SMOKE_APP_PID"; wait "$SMOKE_APP_PID" || true; SMOKE_APP_PID=""
