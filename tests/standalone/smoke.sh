#!/usr/bin/env bash
# The program starts on a dummy JACK server with a window position left over
# from a display that is no longer there, plays for a few seconds, resets to
# the default state through its menu, is closed through its close button and
# must leave its settings behind.
source "$(dirname "$0")/smoke_lib.sh" "$@"

smoke_start_display
smoke_start_jack 48000 256
smoke_write_settings 48000 256 '<VALUE name="filterState" val="0."/>'
sed -i -e 's/name="windowX" val="20"/name="windowX" val="-5000"/' \
       -e 's/name="windowY" val="20"/name="windowY" val="-5000"/' "$SMOKE_SETTINGS"
smoke_launch
[ "$(grep -cx created "$SMOKE_WORK/app.log")" -eq 1 ] || fail "\"created\" written more than once"

smoke_wait_playing
sleep 3
smoke_app_running || fail "the program ended while processing audio"
jack_lsp | grep -q '^Tessivox:in_1' || fail "the program left JACK while processing audio"

# "Reset to default state", the last item of the Options menu, while audio runs:
# the processor and its editor are rebuilt and the stored state goes.
smoke_click 30 12
timeout 5 xdotool search --sync --onlyvisible --name '^menu$' >/dev/null || fail "no Options menu"
xdotool key Up Return
wait_for 100 sh -c "! grep -q 'name=\"filterState\"' '$SMOKE_SETTINGS'" || fail "the reset did not remove \"filterState\""
smoke_app_running || fail "the program ended on reset"
smoke_wait_playing

smoke_geometry
[ "$X" -ge 0 ] && [ "$Y" -ge 0 ] && [ $((X + WIDTH)) -le 1280 ] && [ $((Y + HEIGHT)) -le 1024 ] \
  || fail "the window at $X,$Y is not on the display"
placed_x=$X

smoke_close

for key in filterState audioSetup windowX windowY shouldMuteInput; do
  smoke_has_key "$key" || fail "settings file lacks \"$key\""
done
grep -q 'deviceType="JACK"' "$SMOKE_SETTINGS" || fail "the stored device set-up is not the JACK one"
grep -q "name=\"windowX\" val=\"$placed_x\"" "$SMOKE_SETTINGS" || fail "the stored windowX is not where the window was"
smoke_pass
