#!/usr/bin/env bash
# CPU of the stand-alone program (JACK dummy, 48 kHz, 256 frames, a 200 Hz
# voice playing, quality QUALITY) over 10 s with the Analyzer window closed,
# open, closed again through its own close button, then with the Config
# window open: the whole program, its message and its audio thread.
#   QUALITY=5 bench/analyzer_cpu.sh build/Tessivox_artefacts/Release/Standalone/Tessivox
# TESSIVOX_JACKVOICE must name the voice player (build/tests/tessivox-jackvoice);
# screenshots of the three states go to TESSIVOX_ARTIFACTS when it is set.
source "$(dirname "$0")/cpu_lib.sh" "$@"
cpu_start_program 1600x1200
sleep 3
echo "quality $QUALITY, Analyzer window closed: $(cpu_measure)"
smoke_screenshot "cpu-quality$QUALITY-main" >/dev/null

editor_origin
smoke_click $(( EX - X + 90 )) $(( EY - Y + 422 )) # "Analyzer"
wait_for 100 sh -c 'xdotool search --onlyvisible --name "^Analyzer$"' || fail "no Analyzer window"
analyzer=$(xdotool search --onlyvisible --name '^Analyzer$' | head -n 1)
xdotool windowmove "$analyzer" 20 580 # beside the editor, not over it
sleep 2
echo "quality $QUALITY, Analyzer window open:   $(cpu_measure)"
smoke_screenshot "cpu-quality$QUALITY-analyzer" >/dev/null

eval "$(xdotool getwindowgeometry --shell "$analyzer")"
smoke_click $(( WIDTH - 13 )) 12 "$analyzer"
sleep 2
echo "quality $QUALITY, closed again:           $(cpu_measure)"

editor_origin # the Analyzer window's geometry replaced the main window's
smoke_click $(( EX - X + 90 )) $(( EY - Y + 454 )) # "Config"
wait_for 100 sh -c 'xdotool search --onlyvisible --name "^Config$"' || fail "no Config window"
config=$(xdotool search --onlyvisible --name '^Config$' | head -n 1)
xdotool windowmove "$config" 20 580
sleep 2
echo "quality $QUALITY, Config window open:     $(cpu_measure)"
smoke_screenshot "cpu-quality$QUALITY-config" >/dev/null
cpu_end
