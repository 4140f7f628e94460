# Shared steps of the end-to-end runs of the stand-alone program: a virtual
# display, a private dummy JACK server, a fresh settings folder, the program,
# a voice played into it, screenshots. Source it from a scenario script:
#
#   source "$(dirname "$0")/smoke_lib.sh" "$@"     # $1: the program
#   smoke_start_display; smoke_start_jack 48000 256
#   smoke_write_settings; smoke_launch; smoke_wait_playing
#   (the last four: smoke_start_playing 48000 256)
#   ...; smoke_close; smoke_pass
#
# Environment from the test registration: TESSIVOX_JACKVOICE (the voice
# player), TESSIVOX_ARTIFACTS (a folder for screenshots kept after the run).
set -euo pipefail

SMOKE_NAME=$(basename "$0" .sh)
SMOKE_APP=${1:?usage: $0 path/to/Tessivox}
[ -x "$SMOKE_APP" ] || { echo "$SMOKE_NAME: no program at $SMOKE_APP" >&2; exit 1; }
SMOKE_LIB_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
SMOKE_WORK=$(mktemp -d)
SMOKE_ARTIFACTS=${TESSIVOX_ARTIFACTS:-$SMOKE_WORK/artifacts}
mkdir -p "$SMOKE_ARTIFACTS"
SMOKE_JACKVOICE=${TESSIVOX_JACKVOICE:-}
SMOKE_APP_PID="" SMOKE_JACK_PID="" SMOKE_XVFB_PID="" SMOKE_VOICE_PID=""
SMOKE_WINDOW=""
SMOKE_PIDS=()
export HOME="$SMOKE_WORK/home"
SMOKE_SETTINGS="$HOME/.Tessivox/Tessivox.settings"

smoke_cleanup() {
  local status=$?
  # JACK's clients end before its server, or the server's slot stays taken.
  local pid
  for group in "$SMOKE_VOICE_PID $SMOKE_APP_PID ${SMOKE_PIDS[*]}" "$SMOKE_JACK_PID" "$SMOKE_XVFB_PID"; do
    for pid in $group; do kill "$pid" 2>/dev/null || true; done
    for pid in $group; do wait "$pid" 2>/dev/null || true; done
  done
  if [ $status -ne 0 ]; then
    for log in "$SMOKE_WORK"/*.log; do
      [ -s "$log" ] && { echo "--- $(basename "$log")"; tail -n 20 "$log"; }
    done >&2
  fi
  rm -rf "$SMOKE_WORK"
  exit $status
}
trap smoke_cleanup EXIT
trap 'exit 1' INT TERM HUP

fail() { echo "$SMOKE_NAME: $*" >&2; exit 1; }
smoke_pass() { echo "$SMOKE_NAME: passed"; }

# wait_for TENTHS COMMAND...: retries the command for up to TENTHS tenths of a second
wait_for() {
  local tries=$1; shift
  for ((i = 0; i < tries; i++)); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

# smoke_start_display [WIDTHxHEIGHT]: a private X server; exports DISPLAY
smoke_start_display() {
  local size=${1:-1280x1024}
  # A free display number, written by the server itself once it accepts clients.
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$SMOKE_WORK/display" >"$SMOKE_WORK/xvfb.log" 2>&1 &
  SMOKE_XVFB_PID=$!
  wait_for 100 test -s "$SMOKE_WORK/display" || fail "Xvfb did not start"
  export DISPLAY=":$(head -n 1 "$SMOKE_WORK/display")"
  SMOKE_SCREEN_SIZE=$size
}

# smoke_start_jack [RATE] [PERIOD]: a private dummy JACK server
smoke_start_jack() {
  local rate=${1:-48000} period=${2:-256}
  # A private server name keeps other JACK users on this machine out of the
  # way; a fixed one lets JACK take back the slot of a server that died.
  # TESSIVOX_JACK_PREFIX keeps checkouts tested side by side apart.
  export JACK_DEFAULT_SERVER="tessivox-${TESSIVOX_JACK_PREFIX:-}$SMOKE_NAME"
  export JACK_NO_AUDIO_RESERVATION=1 JACK_NO_START_SERVER=1
  # JACK allows a few servers per user at a time: wait for a free slot when
  # other runs hold them all.
  for ((attempt = 0; attempt < 60; attempt++)); do
    # Line-buffered, so that its log keeps pace with the run.
    stdbuf -oL -eL jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r "$rate" -p "$period" >"$SMOKE_WORK/jackd.log" 2>&1 &
    SMOKE_JACK_PID=$!
    wait_for 100 sh -c "jack_lsp || ! kill -0 $SMOKE_JACK_PID" || true
    jack_lsp >/dev/null 2>&1 && return 0
    # A server still not answering after all that is stopped and tried
    # again, not waited for.
    local slow=0
    kill "$SMOKE_JACK_PID" 2>/dev/null && slow=1
    wait "$SMOKE_JACK_PID" 2>/dev/null || true
    SMOKE_JACK_PID=""
    [ "$slow" = 1 ] || grep -q "Too many servers" "$SMOKE_WORK/jackd.log" || break
    sleep $((1 + RANDOM % 3))
  done
  fail "jackd did not start"
}

smoke_stop_jack() {
  [ -n "$SMOKE_JACK_PID" ] || return 0
  kill "$SMOKE_JACK_PID" 2>/dev/null || true
  wait "$SMOKE_JACK_PID" 2>/dev/null || true
  SMOKE_JACK_PID=""
}

# smoke_write_settings [RATE] [BUFFER] [EXTRA-XML...]: a fresh settings file
# with the JACK device chosen, the window placed at the top left, and any
# further <VALUE .../> lines given.
smoke_write_settings() {
  local rate=${1:-48000} buffer=${2:-256}
  shift $(( $# < 2 ? $# : 2 ))
  mkdir -p "$(dirname "$SMOKE_SETTINGS")"
  {
    echo '<?xml version="1.0" encoding="UTF-8"?>'
    echo '<PROPERTIES>'
    echo '  <VALUE name="audioSetup">'
    echo "    <DEVICESETUP deviceType=\"JACK\" audioOutputDeviceName=\"system\" audioInputDeviceName=\"system\""
    echo "                 audioDeviceRate=\"$rate\" audioDeviceBufferSize=\"$buffer\"/>"
    echo '  </VALUE>'
    echo '  <VALUE name="windowX" val="20"/>'
    echo '  <VALUE name="windowY" val="20"/>'
    for line in "$@"; do echo "  $line"; done
    echo '</PROPERTIES>'
  } >"$SMOKE_SETTINGS"
}

# smoke_state_value XMLFILE: the "filterState" value for a state's XML text
smoke_state_value() { python3 "$SMOKE_LIB_DIR/smoke_state.py" encode "$1"; }
# The stored state's XML text, and its six engine settings as id=value lines.
smoke_state_xml() { python3 "$SMOKE_LIB_DIR/smoke_state.py" decode "$SMOKE_SETTINGS"; }
smoke_state_settings() { python3 "$SMOKE_LIB_DIR/smoke_state.py" settings "$SMOKE_SETTINGS"; }

# smoke_launch: starts the program, waits for "created" and its window (SMOKE_WINDOW)
smoke_launch() {
  "$SMOKE_APP" >"$SMOKE_WORK/app.log" 2>"$SMOKE_WORK/app-stderr.log" &
  SMOKE_APP_PID=$!
  wait_for 200 grep -qx created "$SMOKE_WORK/app.log" || fail "no \"created\" on standard output"
  SMOKE_WINDOW=$(timeout 20 xdotool search --sync --onlyvisible --name '^Tessivox$' | head -n 1) || true
  [ -n "$SMOKE_WINDOW" ] || fail "no Tessivox window"
}

# smoke_find_window NAME-REGEX [TENTHS]: prints the first visible window of
# that name, waiting up to TENTHS tenths of a second (default 100). A search
# that meets a window closing at that moment dies of an X error; it is asked
# again.
smoke_find_window() {
  local found="" tries=${2:-100} i
  for ((i = 0; i < tries; i++)); do
    found=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1) || true
    [ -n "$found" ] && { echo "$found"; return 0; }
    sleep 0.1
  done
  return 1
}

smoke_app_running() { kill -0 "$SMOKE_APP_PID" 2>/dev/null; }

# smoke_wait_playing: the program's ports are registered and connected
smoke_wait_playing() {
  wait_for 100 sh -c 'jack_lsp -c | awk "/^Tessivox:out_1/ { f = 1; next } /^[^ \t]/ { f = 0 } f" | grep -q "system:playback_1"' \
    || fail "the program is not playing through JACK"
}

# smoke_start_playing RATE FRAMES [EXTRA_VALUES]: a JACK server at that rate
# and buffer size, fresh settings for it (smoke_write_settings), the program
# launched and playing through the server
smoke_start_playing() {
  smoke_start_jack "$1" "$2"
  smoke_write_settings "$@"
  smoke_launch
  smoke_wait_playing
}

# smoke_geometry: sets X, Y, WIDTH, HEIGHT of the program's window
smoke_geometry() { eval "$(xdotool getwindowgeometry --shell "$SMOKE_WINDOW")"; }

# smoke_click X Y [WINDOW]: a left click at window coordinates
smoke_click() { xdotool mousemove --window "${3:-$SMOKE_WINDOW}" "$1" "$2" click 1; }

# smoke_drag X0 Y0 X1 Y1 [WINDOW]: a left-button drag in small steps
smoke_drag() {
  local w=${5:-$SMOKE_WINDOW} steps=10
  xdotool mousemove --window "$w" "$1" "$2" mousedown 1
  for ((s = 1; s <= steps; s++)); do
    xdotool mousemove --window "$w" $(($1 + ($3 - $1) * s / steps)) $(($2 + ($4 - $2) * s / steps))
    sleep 0.03
  done
  xdotool mouseup 1
}

# smoke_screenshot NAME: the whole screen into $SMOKE_ARTIFACTS/NAME.png; prints the path
smoke_screenshot() {
  local file="$SMOKE_ARTIFACTS/$1.png"
  import -window root "$file"
  echo "$file"
}

# smoke_pixel PNG X Y: prints "R G B" (0..255) of one pixel (screen coordinates)
smoke_pixel() {
  convert "$1" -crop "1x1+$2+$3" -depth 8 -format '%[fx:int(255*r)] %[fx:int(255*g)] %[fx:int(255*b)]' info:
}

# smoke_play_voice [jackvoice options]: plays a voice into the program's inputs
# in the background (default: a 200 Hz harmonic series); SMOKE_VOICE_PID
smoke_play_voice() {
  [ -x "$SMOKE_JACKVOICE" ] || fail "no voice player (TESSIVOX_JACKVOICE)"
  "$SMOKE_JACKVOICE" --to Tessivox:in_1 --to Tessivox:in_2 "$@" >"$SMOKE_WORK/voice.log" 2>&1 &
  SMOKE_VOICE_PID=$!
  wait_for 50 sh -c 'jack_lsp -c | grep -A2 "^jackvoice:out" | grep -q "Tessivox:in_1"' \
    || fail "the voice is not connected to the program"
}

smoke_stop_voice() {
  [ -n "$SMOKE_VOICE_PID" ] || return 0
  kill "$SMOKE_VOICE_PID" 2>/dev/null || true
  wait "$SMOKE_VOICE_PID" 2>/dev/null || true
  SMOKE_VOICE_PID=""
}

# smoke_wait_exit: waits up to 15 s for the program to end; exit status 0 required
smoke_wait_exit() {
  for ((i = 0; i < 150; i++)); do
    smoke_app_running || break
    sleep 0.1
  done
  smoke_app_running && fail "the program did not quit"
  local status=0
  wait "$SMOKE_APP_PID" || status=$?
  SMOKE_APP_PID=""
  [ $status -eq 0 ] || fail "the program exited with status $status"
}

# smoke_close: the close button at the right end of the program's own title bar
smoke_close() {
  smoke_geometry
  smoke_click $((WIDTH - 13)) 12
  smoke_wait_exit
}

smoke_has_key() { grep -q "name=\"$1\"" "$SMOKE_SETTINGS"; }

# smoke_load_first_listed SHOT: "Load a saved state..." from the Options menu,
# then a double click on the first entry the dialog lists (it opens in the
# folder of "lastStateFile"); waits for the load warning and keeps its
# screenshot as SHOT.png
smoke_load_first_listed() {
  smoke_click 30 12
  timeout 5 xdotool search --sync --onlyvisible --name '^menu$' >/dev/null || fail "no Options menu"
  # The menu opens below the button with no item chosen: the third is "Load a saved state...".
  xdotool key Down Down Down Return
  local chooser
  chooser=$(timeout 5 xdotool search --sync --onlyvisible --name '^Load a saved state$' | head -n 1) \
    || fail "no load dialog"
  sleep 0.5
  xdotool mousemove --window "$chooser" 64 94 click --repeat 2 --delay 80 1
  timeout 5 xdotool search --sync --onlyvisible --name '^Error whilst loading$' >/dev/null \
    || fail "no load warning (see $(smoke_screenshot "$1-missing"))"
  smoke_screenshot "$1" >/dev/null
}

# The DEVICESETUP attributes of the settings file, one name=value a line.
smoke_device_setup() {
  python3 - "$SMOKE_SETTINGS" <<'PY'
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
for value in root.iter("VALUE"):
    if value.get("name") == "audioSetup":
        setup = value.find("DEVICESETUP")
        if setup is None and value.get("val"):
            setup = ET.fromstring(value.get("val"))
        if setup is not None:
            for k, v in sorted(setup.attrib.items()):
                print(f"{k}={v}")
PY
}

# smoke_red_in_strip PNG: red pixels of the strip over the editor's top edge
# (the device notices' level); needs smoke_geometry
smoke_red_in_strip() {
  convert "$1" -crop "${WIDTH}x40+${X}+$((Y + 26))" +repage -fx '(r > 0.6 && g < 0.5 && b < 0.45) ? 1 : 0' \
    -format '%[fx:int(mean*w*h)]' info:
}

# The program's CPU time, in clock ticks, and its load over SECONDS in thousandths of a core.
smoke_cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$SMOKE_APP_PID/stat"; }
smoke_cpu_load() {
  local t0 t1
  t0=$(smoke_cpu_ticks); sleep "$1"; t1=$(smoke_cpu_ticks)
  echo $(( (t1 - t0) * 1000 / ($(getconf CLK_TCK) * $1) ))
}

# smoke_launch_recorded SECONDS: a voice player that waits for the program's
# ports, plays into its first input and records its first output for SECONDS
# into $SMOKE_WORK/record.wav, started before the program; then the program.
# Sets SMOKE_LAUNCHED (wall clock of the launch), SMOKE_RECORD_START (wall
# clock of the recording's first sample) and SMOKE_LAUNCH_LINE (the lines of
# jackd's log at the launch).
smoke_launch_recorded() {
  [ -x "$SMOKE_JACKVOICE" ] || fail "no voice player (TESSIVOX_JACKVOICE)"
  "$SMOKE_JACKVOICE" --wait-ports --to Tessivox:in_1 --from Tessivox:out_1 --seconds "$1" \
    --record "$SMOKE_WORK/record.wav" >"$SMOKE_WORK/recorder.out" 2>"$SMOKE_WORK/voice.log" &
  SMOKE_VOICE_PID=$!
  wait_for 50 grep -q '^started' "$SMOKE_WORK/recorder.out" || fail "the recorder did not start"
  SMOKE_RECORD_START=$(sed -n 's/^started //p' "$SMOKE_WORK/recorder.out")
  SMOKE_LAUNCH_LINE=$(wc -l <"$SMOKE_WORK/jackd.log")
  SMOKE_LAUNCHED=$(date +%s.%N)
  smoke_launch
}

# smoke_unfinished_periods [LINE]: periods that jackd found unfinished since
# the launch (or since line LINE of its log): its reports of the program not
# finished, and of the graph's process errors. From the launch rather than
# from when the ports appear: a stall that follows the ports' registration at
# once would end before a poll of the port list could see them.
smoke_unfinished_periods() {
  tail -n +"$((${1:-$SMOKE_LAUNCH_LINE} + 1))" "$SMOKE_WORK/jackd.log" \
    | grep -c -e 'Tessivox was not finished' -e 'Process error' || true
}

# smoke_wait_recording: waits for the recorder to end and write its file.
smoke_wait_recording() {
  wait "$SMOKE_VOICE_PID" 2>/dev/null || true
  SMOKE_VOICE_PID=""
  [ -s "$SMOKE_WORK/record.wav" ] || fail "no recording"
}

# Seconds from the launch to the first sound in the recording.
smoke_first_sound() {
  python3 "$SMOKE_LIB_DIR/smoke_audio.py" first-sound "$SMOKE_WORK/record.wav" "$SMOKE_RECORD_START" "$SMOKE_LAUNCHED"
}

# smoke_continuity FROM TO: zeros and steps of the recording between two wall-clock times
smoke_continuity() {
  local from to
  from=$(python3 -c "print($1 - $SMOKE_RECORD_START)")
  to=$(python3 -c "print($2 - $SMOKE_RECORD_START)")
  python3 "$SMOKE_LIB_DIR/smoke_audio.py" continuity "$SMOKE_WORK/record.wav" "$from" "$to"
}
