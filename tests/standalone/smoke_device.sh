#!/usr/bin/env bash
# The JACK server goes away under the playing program: the strip says so, a
# click on the notice opens the audio settings, and the program idles. A new
# server (at another rate and buffer size) chosen there brings the sound back
# with the ports connected as at a start, without an unfinished period; the
# saved set-up stays the user's choice. Leaves device-stopped.png.
source "$(dirname "$0")/smoke_lib.sh" "$@"

# choose_in_dialog X Y: opens the combo box at window coordinates of the
# settings dialog and takes its first entry (the JACK device "system")
choose_in_dialog() {
  xdotool mousemove --window "$DIALOG" "$1" "$2" click 1
  smoke_find_window '^menu$' 50 >/dev/null || fail "the combo box opened no menu"
  sleep 0.3
  xdotool key Down Return
  sleep 0.7
}

smoke_start_display
smoke_start_playing 48000 256
smoke_play_voice
sleep 1
smoke_geometry
saved=$(smoke_device_setup)
playing=$(smoke_cpu_load 5)

# lose_and_choose_again RATE FRAMES: the server stops under the program; a
# new one at RATE and FRAMES is chosen through the notice's audio settings.
lose_and_choose_again() {
  smoke_stop_jack
  smoke_stop_voice
  sleep 1
  smoke_app_running || fail "the program ended with the server"
  local shot red
  shot=$(smoke_screenshot "device-stopped-$1")
  red=$(smoke_red_in_strip "$shot")
  echo "$SMOKE_NAME: $red red pixels in the strip"
  [ "$red" -gt 500 ] || fail "no notice of the stopped device (see $shot)"
  if [ -z "$idle_measured" ]; then
    idle_measured=yes
    convert "$shot" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$SMOKE_ARTIFACTS/device-stopped.png"
    local load
    load=$(smoke_cpu_load 10)
    echo "$SMOKE_NAME: CPU $load/1000 of a core over 10 s without a device, $playing/1000 while it played"
    [ "$load" -le $((playing + 20)) ] || fail "busier without a device than with one: $load/1000 of a core"
  fi

  smoke_start_jack "$1" "$2"
  smoke_click $((WIDTH / 2)) $((26 + 12))
  DIALOG=$(smoke_find_window '^Audio/MIDI Settings$') || true
  [ -n "$DIALOG" ] || fail "a click on the notice opened no audio settings"
  sleep 0.7
  local ports_line unfinished heard
  ports_line=$(wc -l <"$SMOKE_WORK/jackd.log")
  # Output, then input: the combo boxes under the device type.
  choose_in_dialog 300 133
  choose_in_dialog 300 163
  smoke_wait_playing
  jack_lsp -c | awk '/^system:capture_1/ { f = 1; next } /^[^ \t]/ { f = 0 } f' | grep -q 'Tessivox:in_1' \
    || fail "the program's input is not connected again (see $(smoke_screenshot device-reopened))"
  smoke_screenshot "device-reopened-$1" >/dev/null
  xdotool key --window "$DIALOG" Escape

  heard=$("$SMOKE_JACKVOICE" --f0 200 --to Tessivox:in_1 --from Tessivox:out_1 --seconds 3 --report-f0 \
          2>"$SMOKE_WORK/voice.log" | sed -n 's/^f0 //p')
  unfinished=$(smoke_unfinished_periods "$ports_line")
  echo "$SMOKE_NAME: at $1 Hz, $2 frames: output f0 ${heard:-none} Hz, $unfinished unfinished periods"
  python3 -c "import sys; sys.exit(0 if abs(float(sys.argv[1]) - 200) < 6 else 1)" "${heard:-0}" \
    || fail "no voice after the device was chosen again (${heard:-no} Hz)"
  [ "$unfinished" -eq 0 ] || fail "jackd reports $unfinished periods the program did not finish"
  smoke_play_voice
}

# Buffer sizes that a loaded machine keeps up with at a non-realtime server.
idle_measured=""
lose_and_choose_again 44100 512
lose_and_choose_again 96000 1024
lose_and_choose_again 48000 512
smoke_stop_voice
smoke_close
now=$(smoke_device_setup)
for key in deviceType audioOutputDeviceName audioInputDeviceName; do
  [ "$(grep "^$key=" <<<"$now")" = "$(grep "^$key=" <<<"$saved")" ] \
    || fail "the saved $key changed: $(tr '\n' ' ' <<<"$now")"
done
smoke_pass
