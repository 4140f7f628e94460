#!/usr/bin/env bash
# CPU of the stand-alone program (JACK dummy, 48 kHz, 256 frames, a 200 Hz
# voice playing, quality QUALITY) over 10 s with the editor shown, then with
# its window minimised: the whole program, its message and its audio thread.
# Minimising needs a window manager on the virtual display: twm.
#   QUALITY=5 bench/editor_cpu.sh build/Tessivox_artefacts/Release/Standalone/Tessivox
# TESSIVOX_JACKVOICE must name the voice player (build/tests/tessivox-jackvoice).
source "$(dirname "$0")/cpu_lib.sh" "$@"
cpu_start_program 1280x1024 wm
sleep 3
echo "quality $QUALITY, editor open: $(cpu_measure)"
xdotool windowminimize "$SMOKE_WINDOW"
sleep 2
xprop -id "$SMOKE_WINDOW" WM_STATE | grep -i "window state" || true
echo "quality $QUALITY, minimised:   $(cpu_measure)"
cpu_end
