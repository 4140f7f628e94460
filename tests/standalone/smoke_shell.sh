#!/usr/bin/env bash
# The program's shell against the outside world:
# 1. termination signals end it through its ordinary quit (also with the
#    options menu or a warning box open), which stores the window position,
#    the device set-up and the mute flag, but not the processor state;
# 2. a FIFO chosen as a state file gives the load warning instead of freezing;
# 3. a start with no JACK server tells the user on the notification strip and
#    leaves the saved JACK set-up as it was.
source "$(dirname "$0")/smoke_lib.sh" "$@"

# Settings with the device set-up only: whatever else is there afterwards,
# the quit stored.
fresh_settings() {
  smoke_write_settings 48000 256
  sed -i -e '/name="windowX"/d' -e '/name="windowY"/d' "$SMOKE_SETTINGS"
}

smoke_start_display
smoke_start_jack 48000 256

# 1a. SIGTERM while it plays.
fresh_settings
smoke_launch
smoke_wait_playing
sleep 1
for key in windowX windowY shouldMuteInput filterState; do
  smoke_has_key "$key" && fail "\"$key\" stored before the quit"
done
kill -TERM "$SMOKE_APP_PID"
smoke_wait_exit
for key in windowX windowY audioSetup shouldMuteInput; do
  smoke_has_key "$key" || fail "SIGTERM: settings file lacks \"$key\""
done
grep -q 'deviceType="JACK"' "$SMOKE_SETTINGS" || fail "SIGTERM: the stored device set-up is not the JACK one"
smoke_has_key filterState && fail "SIGTERM: the processor state was stored (only the close button stores it)"
echo "$SMOKE_NAME: SIGTERM quit in order"

# 1b. SIGINT with the options menu open: the menu is dismissed, then the quit runs.
fresh_settings
smoke_launch
smoke_wait_playing
smoke_click 30 12
timeout 5 xdotool search --sync --onlyvisible --name '^menu$' >/dev/null || fail "no Options menu"
kill -INT "$SMOKE_APP_PID"
smoke_wait_exit
for key in windowX audioSetup shouldMuteInput; do
  smoke_has_key "$key" || fail "SIGINT: settings file lacks \"$key\""
done
echo "$SMOKE_NAME: SIGINT quit in order with the menu open"

# 2. The load dialog on a folder holding a FIFO, which "lastStateFile" names:
# double-clicking it gives the load warning, and the program still answers
# (SIGHUP then quits it with the warning box open).
fresh_settings
mkdir -p "$SMOKE_WORK/states"
mkfifo "$SMOKE_WORK/states/pipe"
sed -i "s|</PROPERTIES>|  <VALUE name=\"lastStateFile\" val=\"$SMOKE_WORK/states/pipe\"/>\n</PROPERTIES>|" "$SMOKE_SETTINGS"
smoke_launch
smoke_wait_playing
# The dialog lists the folder; its first entry is the FIFO.
smoke_load_first_listed fifo-warning
kill -HUP "$SMOKE_APP_PID"
smoke_wait_exit
smoke_has_key windowX || fail "SIGHUP: settings file lacks \"windowX\""
echo "$SMOKE_NAME: a FIFO gave the load warning; SIGHUP quit in order with it open"

# 3. No JACK server: a server name that nobody runs.
smoke_stop_jack
export JACK_DEFAULT_SERVER="tessivox-absent-$$"
smoke_write_settings 48000 256
saved=$(smoke_device_setup)
[ -n "$saved" ] || fail "no device set-up written"
smoke_launch
sleep 2
smoke_app_running || fail "the program ended without JACK"
shot=$(smoke_screenshot no-jack)
smoke_geometry
# The device notice is the red level of the strip over the editor's top edge.
red=$(smoke_red_in_strip "$shot")
echo "$SMOKE_NAME: $red red pixels in the strip"
[ "$red" -gt 500 ] || fail "no device notice on the strip (see $shot)"
smoke_close
[ "$(smoke_device_setup)" = "$saved" ] || fail "the saved device set-up changed: $(smoke_device_setup | tr '\n' ' ')"
smoke_pass
