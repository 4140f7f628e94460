#!/usr/bin/env bash
# End-to-end run of the stand-alone program: a virtual display, a dummy JACK
# server, a fresh settings folder; the program starts, plays through JACK for
# a few seconds, is closed through its close button and must leave its
# settings behind.
#   usage: smoke.sh path/to/Tessivox
set -euo pipefail

app=${1:?usage: smoke.sh path/to/Tessivox}
[ -x "$app" ] || { echo "smoke: no program at $app" >&2; exit 1; }

work=$(mktemp -d)
xvfb_pid="" jack_pid="" app_pid=""

cleanup() {
  local status=$?
  for pid in "$app_pid" "$jack_pid" "$xvfb_pid"; do
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  done
  for pid in "$app_pid" "$jack_pid" "$xvfb_pid"; do
    [ -n "$pid" ] && wait "$pid" 2>/dev/null || true
  done
  if [ $status -ne 0 ]; then
    for log in "$work"/*.log; do
      [ -s "$log" ] && { echo "--- $(basename "$log")"; tail -n 20 "$log"; }
    done >&2
  fi
  rm -rf "$work"
  exit $status
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

fail() { echo "smoke: $*" >&2; exit 1; }

# waits up to $1 tenths of a second for the command after it to succeed
wait_for() {
  local tries=$1; shift
  for ((i = 0; i < tries; i++)); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

# A free display number, written by the server itself once it accepts clients.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
wait_for 100 test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=":$(head -n 1 "$work/display")"

# A private server name keeps other JACK users on this machine out of the way.
export JACK_DEFAULT_SERVER="tessivox-smoke-$$"
export JACK_NO_AUDIO_RESERVATION=1
jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
jack_pid=$!
wait_for 100 jack_lsp || fail "jackd did not start"

# Fresh settings folder, with the JACK device chosen up front, a window
# position left over from a display that is no longer there and an (empty)
# stored state for "Reset to default state" to remove.
export HOME="$work/home"
settings="$HOME/.Tessivox/Tessivox.settings"
mkdir -p "$(dirname "$settings")"
cat >"$settings" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"
                 audioDeviceRate="48000" audioDeviceBufferSize="256"/>
  </VALUE>
  <VALUE name="filterState" val="0."/>
  <VALUE name="windowX" val="-5000"/>
  <VALUE name="windowY" val="-5000"/>
</PROPERTIES>
XML

"$app" >"$work/app.log" 2>"$work/app-stderr.log" &
app_pid=$!

wait_for 200 grep -qx created "$work/app.log" || fail "no \"created\" on standard output"
[ "$(grep -cx created "$work/app.log")" -eq 1 ] || fail "\"created\" written more than once"
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Tessivox$' | head -n 1) || true
[ -n "$window" ] || fail "no Tessivox window"

# The program's ports must be registered and connected to the dummy device.
wait_for 100 sh -c 'jack_lsp -c | grep -A1 "^Tessivox:out_1" | grep -q "system:playback_1"' \
  || fail "the program is not playing through JACK"
sleep 3
kill -0 "$app_pid" 2>/dev/null || fail "the program ended while processing audio"
jack_lsp | grep -q '^Tessivox:in_1' || fail "the program left JACK while processing audio"

# "Reset to default state", the last item of the Options menu, while audio runs:
# the processor and its editor are rebuilt and the stored state goes.
xdotool mousemove --window "$window" 30 12 click 1
timeout 5 xdotool search --sync --onlyvisible --name '^menu$' >/dev/null || fail "no Options menu"
xdotool key Up Return
wait_for 100 sh -c "! grep -q 'name=\"filterState\"' '$settings'" || fail "the reset did not remove \"filterState\""
kill -0 "$app_pid" 2>/dev/null || fail "the program ended on reset"
wait_for 50 sh -c 'jack_lsp -c | grep -A1 "^Tessivox:out_1" | grep -q "system:playback_1"' \
  || fail "no audio through JACK after the reset"

eval "$(xdotool getwindowgeometry --shell "$window")"
[ "$X" -ge 0 ] && [ "$Y" -ge 0 ] && [ $((X + WIDTH)) -le 1280 ] && [ $((Y + HEIGHT)) -le 1024 ] \
  || fail "the window at $X,$Y is not on the display"

# The close button sits at the right end of the program's own title bar.
xdotool mousemove --window "$window" $((WIDTH - 13)) 12 click 1

for ((i = 0; i < 150; i++)); do
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$app_pid" 2>/dev/null && fail "the program did not quit through its close button"
status=0
wait "$app_pid" || status=$?
app_pid=""
[ $status -eq 0 ] || fail "the program exited with status $status"

for key in filterState audioSetup windowX windowY shouldMuteInput; do
  grep -q "name=\"$key\"" "$settings" || fail "settings file lacks \"$key\""
done
grep -q 'deviceType="JACK"' "$settings" || fail "the stored device set-up is not the JACK one"
grep -q "name=\"windowX\" val=\"$X\"" "$settings" || fail "the stored windowX is not where the window was"
echo "smoke: passed"
