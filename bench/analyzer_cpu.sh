#!/usr/bin/env bash
# CPU of the stand-alone program (JACK dummy, 48 kHz, 256 frames, a 200 Hz
# voice playing) over 10 s with the Analyzer window closed, open, and closed
# again through its own close button.
#   bench/analyzer_cpu.sh build/Tessivox_artefacts/Release/Standalone/Tessivox
# TESSIVOX_JACKVOICE must name the voice player (build/tests/tessivox-jackvoice).
source "$(dirname "$0")/../tests/standalone/smoke_lib.sh" "$@"
smoke_start_display 1600x1200
smoke_start_jack 48000 256
smoke_write_settings 48000 256
smoke_launch
smoke_wait_playing
smoke_play_voice --f0 200
sleep 3
# nanoseconds on a CPU, summed over the program's threads (%.0f: mawk's %d stops at 2^31)
ns() { cat /proc/$SMOKE_APP_PID/task/*/schedstat | awk '{s += $1} END {printf "%.0f", s}'; }
measure() {
  local na nb
  na=$(ns); sleep 10; nb=$(ns)
  echo "$(echo "scale=1; ($nb - $na) / 100000000" | bc) % of one core"
}
echo "Analyzer window closed: $(measure)"

smoke_geometry
border=$(( (WIDTH - 640) / 2 ))
EX=$(( X + border )) EY=$(( Y + HEIGHT - 480 - border ))
smoke_click $(( EX - X + 90 )) $(( EY - Y + 422 )) # "Analyzer"
wait_for 100 sh -c 'xdotool search --onlyvisible --name "^Analyzer$"' || fail "no Analyzer window"
analyzer=$(xdotool search --onlyvisible --name '^Analyzer$' | head -n 1)
xdotool windowmove "$analyzer" 20 580 # beside the editor, not over it
sleep 2
echo "Analyzer window open:   $(measure)"

eval "$(xdotool getwindowgeometry --shell "$analyzer")"
smoke_click $(( WIDTH - 13 )) 12 "$analyzer"
sleep 2
echo "closed again:           $(measure)"
# The program ends before its JACK server, which keeps JACK's server table clean.
smoke_stop_voice
smoke_close
