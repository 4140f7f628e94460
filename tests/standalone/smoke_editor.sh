#!/usr/bin/env bash
# The editor in the real program: its layout on the screen, a curve node
# dragged with the mouse that ends up in the saved state, the Formant slider
# on that node after a restart, and a value typed into a box. Leaves
# screenshots of the editor (editor.png, restarted.png, clicked.png,
# opened.png, typed.png) among the artifacts.
source "$(dirname "$0")/smoke_lib.sh" "$@"

smoke_start_display
smoke_start_playing 48000 256
sleep 1

# The editor fills the window's content, 640 x 480, under the title bar.
smoke_geometry
border=$(( (WIDTH - 640) / 2 ))
EX=$(( X + border )) EY=$(( Y + HEIGHT - 480 - border ))
[ "$border" -ge 0 ] && [ $(( EY - Y )) -ge 10 ] || fail "the window ($WIDTH x $HEIGHT) does not hold a 640 x 480 editor"

shot=$(smoke_screenshot screen-editor)
convert "$shot" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$SMOKE_ARTIFACTS/editor.png"

# pixel X Y: brightness 0..255 of an editor pixel
brightness() {
  local r g b
  read -r r g b < <(smoke_pixel "$shot" $(( EX + $1 )) $(( EY + $2 )))
  echo $(( (r + g + b) / 3 ))
}
light() { [ "$(brightness "$1" "$2")" -gt 140 ] || fail "no separator at editor ($1, $2): brightness $(brightness "$1" "$2")"; }
dark() { [ "$(brightness "$1" "$2")" -lt 100 ] || fail "editor ($1, $2) should show the background: brightness $(brightness "$1" "$2")"; }

# The separators: x = 180 from y = 20 to 460, y = 278 from x = 181 to 620,
# and the two short ones under the sliders and the knob.
light 180 100; light 180 300; light 180 450; dark 183 300; dark 180 470
light 400 278; light 610 278; dark 460 282 # between the mini analyzer's 200 and 500 Hz lines
light 30 310; light 30 400; dark 30 305
# The curve area's background lies over the editor's in a shade of its own.
area=$(brightness 300 60) plain=$(brightness 300 300)
[ $(( area > plain ? area - plain : plain - area )) -ge 3 ] || fail "no curve area background (curve $area, editor $plain)"

# Node 0 of the default curve sits at the left edge of the curve area, at half
# height: editor (246, 159). Drag it up to a quarter of the area's height.
smoke_drag $(( EX - X + 246 )) $(( EY - Y + 159 )) $(( EX - X + 246 )) $(( EY - Y + 100 ))
sleep 0.5
smoke_screenshot screen-dragged >/dev/null
smoke_app_running || fail "the program ended during the drag"

# saved_state_check WHAT: runs the Python lines on standard input on the saved
# state, with y0 and y1 (the curve's nodes), params (the parameters by id) and
# kept (a file that keeps a value from one check to the next); fails with WHAT
# unless they exit with 0
saved_state_check() {
  local prelude
  prelude=$(cat <<'PY'
import sys, xml.etree.ElementTree as ET
sys.path.insert(0, sys.argv[2])
import smoke_state
root = ET.fromstring(smoke_state.block_xml(smoke_state.decode_base64(smoke_state.stored_value(sys.argv[1]))).rstrip("\0"))
curve = next(e for e in root.iter() if e.tag == "wave_shaper")
y0, y1 = float(curve.get("wave_shaper0y")), float(curve.get("wave_shaper1y"))
params = {p.get("id"): float(p.get("value")) for p in root.iter("PARAM")}
kept = sys.argv[3]
PY
)
  python3 -c "$prelude
$(cat)" "$SMOKE_SETTINGS" "$SMOKE_LIB_DIR" "$SMOKE_WORK/kept" || fail "$1"
}

smoke_close
saved_state_check "the saved curve does not show the drag" <<'PY'
formant = params["formant"]
print("saved curve: node 0 y = %.3f, node 1 y = %.3f; formant parameter %.3f" % (y0, y1, formant))
open(kept, "w").write(repr(y0))
# (100 - 41) / 236 = 0.25; the other node stays, and the formant parameter
# keeps its value (the slider follows the curve silently).
sys.exit(0 if abs(y0 - 0.25) < 0.02 and abs(y1 - 0.5) < 1e-6 and abs(formant - 0.5) < 1e-6 else 1)
PY

# editor_shot NAME: the screen now, and the window's part of it as NAME.png
editor_shot() {
  shot=$(smoke_screenshot "screen-$1")
  convert "$shot" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$SMOKE_ARTIFACTS/$1.png"
}
# The triangle beside the formant thumb: editor (159, 41 + 236 (1 - value)).
marker_at() { [ "$(brightness 159 "$1")" -gt 100 ] || fail "$2: no formant marker at editor y = $1"; }
no_marker_at() { [ "$(brightness 159 "$1")" -lt 100 ] || fail "$2: a formant marker at editor y = $1"; }

# Started again, the Formant slider shows node 0 (0.75, 150 %), not the
# parameter (0.5).
smoke_launch
smoke_wait_playing
sleep 1
smoke_geometry
EX=$(( X + border )) EY=$(( Y + HEIGHT - 480 - border ))
editor_shot restarted
marker_at 100 "after the restart"
no_marker_at 159 "after the restart"

# One click just above the thumb, at 0.775: the whole curve moves by that
# click alone.
smoke_click $(( EX - X + 135 )) $(( EY - Y + 94 ))
sleep 0.5
editor_shot clicked

# A typed value: the Pitch box in cents opens with its text selected, so
# typing replaces it; -500 cents reads back as typed.
smoke_click $(( EX - X + 55 )) $(( EY - Y + 20 ))
smoke_click $(( EX - X + 55 )) $(( EY - Y + 292 ))
sleep 0.3
editor_shot opened
xdotool type --delay 50 -- "-500"
xdotool key Return
sleep 0.5
editor_shot typed
smoke_app_running || fail "the program ended while typing"

smoke_close
saved_state_check "the saved state does not show the click and the typed value" <<'PY'
print("saved: node 0 y = %.4f, node 1 y = %.4f; formant %.4f, pitch %.4f" % (y0, y1, params["formant"], params["pitch"]))
# Both nodes moved by one amount, node 0 to the slider; -500 cents is the
# step 0.2491 (0.2492 would read -499cent).
ok = abs(params["formant"] - 0.775) < 0.01 and abs(y0 - (1 - params["formant"])) < 0.002
dragged = float(open(kept).read())
ok = ok and abs((y1 - y0) - (0.5 - dragged)) < 1e-5 and abs(params["pitch"] - 0.2491) < 1e-6
sys.exit(0 if ok else 1)
PY
smoke_pass
