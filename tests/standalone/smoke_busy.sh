#!/usr/bin/env bash
# The busy notice from real load: at 768 kHz, with short periods, the highest
# quality and a voice to process, no machine keeps up, and the strip must come
# in with the notice (its sample-rate hint, since the rate is neither 44.1 nor
# 48 kHz); a click on it opens the audio settings. At quality 0 with long
# periods nothing may be posted.
source "$(dirname "$0")/smoke_lib.sh" "$@"

# write_state QUALITY: the stored processor state, defaults but for the quality
write_state() {
  cat >"$SMOKE_WORK/state.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<Tessivox TessivoxVersion="513"><TessivoxValueTreeID><PARAM id="formant" value="0.5"/><PARAM id="gain" value="0.0"/><PARAM id="pitch" value="0.75"/></TessivoxValueTreeID><TessivoxInvisibleValueTreeID><low_latency_mode param="0"/><new_quality param="$1"/><detection_hz_low param="50.0"/><detection_hz_high param="800.0"/><noisegate_threshold param="-30.0"/><zerocross_threshold param="10"/></TessivoxInvisibleValueTreeID></Tessivox>
XML
}

# start_program RATE PERIOD QUALITY: a JACK server at those figures and the program on it
start_program() {
  smoke_start_jack "$1" "$2"
  write_state "$3"
  smoke_write_settings "$1" "$2" "<VALUE name=\"filterState\" val=\"$(smoke_state_value "$SMOKE_WORK/state.xml")\"/>"
  smoke_launch
  smoke_wait_playing
  smoke_geometry
}

# strip_row PNG: "R G B" of each pixel of a row just below the title bar,
# across the window's content, where the notification strip comes in
strip_row() {
  convert "$1" -crop "$((WIDTH - 20))x1+$((X + 10))+$((Y + 26 + 3))" -depth 8 txt:- \
    | sed -n 's/^[0-9]*,[0-9]*: *(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p'
}

# strip_shown PNG: whether the strip lies across the top of the content:
# nearly every pixel of that row is the strip's blue (level 0) and differs
# from the same row before anything could have been posted ($SMOKE_WORK/before).
strip_shown() {
  local blue=0 total=0
  while read -r r g b r0 g0 b0; do
    total=$((total + 1))
    [ "$b" -gt 130 ] && [ "$b" -gt $((r + 60)) ] && [ "$r $g $b" != "$r0 $g0 $b0" ] && blue=$((blue + 1))
  done < <(paste -d ' ' <(strip_row "$1") "$SMOKE_WORK/before")
  [ "$total" -gt 0 ] && [ $((blue * 10)) -ge $((total * 8)) ]
}

# remember_strip_row: the row as the editor alone shows it. The first notice
# needs a second of callbacks for the warm-up and four windows after it, so
# right after the program starts playing nothing can be there yet.
remember_strip_row() { strip_row "$(smoke_screenshot "$1")" >"$SMOKE_WORK/before"; }

smoke_start_display

# Overloaded. The monitor warms up for a second's worth of callbacks, which
# under this load takes several seconds, then needs four slow windows.
start_program 768000 128 5
remember_strip_row busy-before
smoke_play_voice
shown=""
for ((i = 0; i < 90; i++)); do
  shot=$(smoke_screenshot busy-notice)
  if strip_shown "$shot"; then shown=yes; break; fi
  smoke_app_running || fail "the program ended under load"
  sleep 0.5
done
[ -n "$shown" ] || fail "no busy notice after 45 s of overload (last screen: $shot)"
echo "$SMOKE_NAME: busy notice after about $((i / 2)) s"

# A click on the notice opens the audio settings.
smoke_click $((WIDTH / 2)) $((26 + 12))
dialog=$(timeout 10 xdotool search --sync --onlyvisible --name '^Audio/MIDI Settings$' | head -n 1) || true
[ -n "$dialog" ] || fail "a click on the busy notice opened no audio settings"
sleep 0.5
smoke_screenshot busy-settings >/dev/null
xdotool key --window "$dialog" Escape
smoke_stop_voice
smoke_close
smoke_stop_jack

# Light work with long periods: nothing may come in.
rm -rf "$HOME/.Tessivox"
start_program 48000 2048 0
remember_strip_row quiet-before
sleep 8
shot=$(smoke_screenshot quiet)
smoke_app_running || fail "the program ended"
strip_shown "$shot" && fail "a notice came in although the machine keeps up (screen: $shot)"
smoke_close
smoke_pass
