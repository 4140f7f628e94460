#!/usr/bin/env bash
# The Config window in the real program: opened with its button while a
# spoken voice plays through JACK, the quality raised to "Ultimate" with the
# mouse, closed with its close button. The engine is rebuilt with the new
# quality: the program's processing load jumps, and the saved state holds it.
# Leaves config.png (the window with its live level bars) among the artifacts.
source "$(dirname "$0")/smoke_lib.sh" "$@"

command -v espeak-ng >/dev/null && command -v sox >/dev/null || fail "needs espeak-ng and sox"
espeak-ng -w "$SMOKE_WORK/speech.wav" \
  "The quick brown fox jumps over the lazy dog. Then it stops, and rests for a while." 2>/dev/null
sox "$SMOKE_WORK/speech.wav" -r 48000 -c 1 -b 16 "$SMOKE_WORK/voice.wav"

smoke_start_display
smoke_start_playing 48000 256
smoke_play_voice --wav "$SMOKE_WORK/voice.wav"
sleep 1

# The editor fills the window's content, 640 x 480, under the title bar; the
# "Config" button is the lower one of the two at (30, 412), 120 x 52.
smoke_geometry
border=$(( (WIDTH - 640) / 2 ))
EX=$(( border )) EY=$(( HEIGHT - 480 - border ))

before=$(smoke_cpu_load 3)
smoke_click $(( EX + 90 )) $(( EY + 454 ))
CONFIG=$(timeout 10 xdotool search --sync --onlyvisible --name '^Config$' | head -n 1) || true
[ -n "$CONFIG" ] || fail "the Config button opened no \"Config\" window"
smoke_click $(( EX + 90 )) $(( EY + 454 )) # open already: nothing more
sleep 0.5
[ "$(xdotool search --onlyvisible --name '^Config$' | wc -l)" -eq 1 ] || fail "a second Config window opened"

# Its content, 500 x 200, under its title bar. The rows start at y = 10, 30
# high; each control starts at x = 147, a slider's text box takes its right 60.
eval "$(xdotool getwindowgeometry --shell "$CONFIG" | sed 's/^/CONFIG_/')"
cborder=$(( (CONFIG_WIDTH - 500) / 2 ))
CX=$(( cborder )) CY=$(( CONFIG_HEIGHT - 200 - cborder ))
[ "$cborder" -ge 0 ] && [ "$CY" -ge 10 ] || fail "the Config window ($CONFIG_WIDTH x $CONFIG_HEIGHT) does not hold 500 x 200"

# The live bars move with the voice: two views of the two level rows differ.
sleep 1
shot1=$(smoke_screenshot screen-config-1)
sleep 0.35
shot2=$(smoke_screenshot screen-config-2)
bars="343x60+$(( CONFIG_X + CX + 147 ))+$(( CONFIG_Y + CY + 130 ))"
convert "$shot1" -crop "${CONFIG_WIDTH}x${CONFIG_HEIGHT}+${CONFIG_X}+${CONFIG_Y}" +repage "$SMOKE_ARTIFACTS/config.png"
convert "$shot1" -crop "$bars" +repage "$SMOKE_WORK/bars1.png"
convert "$shot2" -crop "$bars" +repage "$SMOKE_WORK/bars2.png"
changed=$(compare -metric AE "$SMOKE_WORK/bars1.png" "$SMOKE_WORK/bars2.png" null: 2>&1 || true)
echo "$SMOKE_NAME: $changed pixels of the level rows changed"
[ "${changed%%.*}" -gt 0 ] 2>/dev/null || fail "the level bars did not move ($changed)"

# Quality: a click at the right end of its track, then the window's own close button.
smoke_click $(( CX + 420 )) $(( CY + 55 )) "$CONFIG"
sleep 0.3
smoke_screenshot screen-config-quality >/dev/null
smoke_click $(( CONFIG_WIDTH - 13 )) 12 "$CONFIG"
for ((i = 0; i < 50; i++)); do
  xdotool search --onlyvisible --name '^Config$' >/dev/null 2>&1 || break
  sleep 0.1
done
xdotool search --onlyvisible --name '^Config$' >/dev/null 2>&1 && fail "the Config window did not close"
smoke_app_running || fail "the program ended when the Config window closed"

sleep 1
after=$(smoke_cpu_load 3)
echo "$SMOKE_NAME: processing load $before/1000 at quality 0, $after/1000 after the window closed"
[ $(( after - before )) -ge 40 ] || fail "no heavier engine after the window closed ($before -> $after)"

smoke_stop_voice
smoke_close
settings=$(smoke_state_settings)
echo "$settings" | tr '\n' ' '; echo
python3 -c "import sys; v = dict(l.split('=') for l in sys.argv[1].split()); sys.exit(0 if float(v['new_quality']) == 5 else 1)" \
  "$settings" || fail "the saved state does not hold quality 5"
smoke_pass
