#!/usr/bin/env bash
# CPU of the stand-alone program (JACK dummy, 48 kHz, 256 frames, a 200 Hz
# voice playing) over 10 s with the Analyzer window closed, open, and closed
# again through its own close button.
#   bench/analyzer_cpu.sh build/Tessivox_artefacts/Release/Standalone/Tessivox
# TESSIVOX_JACKVOICE must name the voice player (build/tests/tessivox-jackvoice).
source "$(dirname "$0")/cpu_lib.sh" "$@"
smoke_start_display 1600x1200
smoke_start_playing 48000 256
smoke_play_voice --f0 200
sleep 3
echo "Analyzer window closed: $(cpu_measure)"

smoke_geometry
border=$(( (WIDTH - 640) / 2 ))
EX=$(( X + border )) EY=$(( Y + HEIGHT - 480 - border ))
smoke_click $(( EX - X + 90 )) $(( EY - Y + 422 )) # "Analyzer"
wait_for 100 sh -c 'xdotool search --onlyvisible --name "^Analyzer$"' || fail "no Analyzer window"
analyzer=$(xdotool search --onlyvisible --name '^Analyzer$' | head -n 1)
xdotool windowmove "$analyzer" 20 580 # beside the editor, not over it
sleep 2
echo "Analyzer window open:   $(cpu_measure)"

eval "$(xdotool getwindowgeometry --shell "$analyzer")"
smoke_click $(( WIDTH - 13 )) 12 "$analyzer"
sleep 2
echo "closed again:           $(cpu_measure)"
# The program ends before its JACK server, which keeps JACK's server table clean.
smoke_stop_voice
smoke_close
