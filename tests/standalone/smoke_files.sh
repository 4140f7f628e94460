#!/usr/bin/env bash
# States and settings files that once crashed, froze or lost data:
# 1. a state nested 50,000 deep, and one of 10,000 curve nodes, stored as
#    "filterState": the program starts on its defaults and quits with status 0;
# 2. a file holding no state, loaded through the menu, gives the load warning;
# 3. holding the Options button down does not pick a menu item;
# 4. a settings file cut short is kept aside and a notice names the copy; the
#    settings file written at the quit reads again;
# 5. a FIFO at the settings path neither blocks the start nor is replaced.
source "$(dirname "$0")/smoke_lib.sh" "$@"

# make_state KIND FILE: the XML text of a bad state
make_state() {
  python3 - "$1" "$2" <<'PY'
import sys
kind, path = sys.argv[1:]
head = '<?xml version="1.0" encoding="UTF-8"?> <Tessivox TessivoxVersion="513">'
if kind == "deep":
    body = "<a>" * 50000 + "</a>" * 50000
else:
    n = 10000
    attrs = ['points_datawave_shaper="1"', 'wave_shapersize="%d"' % n]
    for i in range(n):
        k = "wave_shaper%d" % i
        attrs.append('%sx="%r" %sy="0.25" %sd="0" %sh="1" %sv="1" %srx="0.5" %sry="0.5" %srd="0" %srh="1" %srv="1"'
                     % (k, i / (n - 1), k, k, k, k, k, k, k, k, k))
    body = "<wave_shaper " + " ".join(attrs) + "/>"
open(path, "w").write(head + body + "</Tessivox>")
PY
}

stored_curve_size() { smoke_state_xml | grep -o 'wave_shapersize="[0-9]*"'; }

# strip_red SHOT: the red pixels of a level-2 notice on the strip
strip_red() {
  smoke_geometry
  convert "$1" -crop "${WIDTH}x40+${X}+$((Y + 26))" +repage -fx '(r > 0.6 && g < 0.5 && b < 0.45) ? 1 : 0' \
    -format '%[fx:int(mean*w*h)]' info:
}

smoke_start_display
smoke_start_jack 48000 256

# 1. Bad states as "filterState".
for kind in deep nodes; do
  make_state "$kind" "$SMOKE_WORK/$kind.xml"
  smoke_write_settings 48000 256 "<VALUE name=\"filterState\" val=\"$(smoke_state_value "$SMOKE_WORK/$kind.xml")\"/>"
  started=$(date +%s%N)
  smoke_launch
  smoke_wait_playing
  echo "$SMOKE_NAME: $kind state: window up and playing after $(( ($(date +%s%N) - started) / 1000000 )) ms"
  smoke_close
  [ "$(stored_curve_size)" = 'wave_shapersize="2"' ] || fail "$kind state: the default curve was not kept"
done
echo "$SMOKE_NAME: deep and huge states were refused; the program started and quit"

# 2. A text file through "Load a saved state...".
mkdir -p "$SMOKE_WORK/notes"
echo "Remember to buy milk." >"$SMOKE_WORK/notes/notes.txt"
sed -i "s|</PROPERTIES>|  <VALUE name=\"lastStateFile\" val=\"$SMOKE_WORK/notes/notes.txt\"/>\n</PROPERTIES>|" "$SMOKE_SETTINGS"
smoke_launch
smoke_wait_playing
before=$(smoke_state_xml)
smoke_load_first_listed foreign-warning
xdotool key Return
sleep 0.3
smoke_close
[ "$(smoke_state_xml)" = "$before" ] || fail "the text file changed the state"
echo "$SMOKE_NAME: a text file gave the load warning and left the state as it was"

# 3. The Options button held down for 0.3 s, then released where it was pressed.
smoke_launch
smoke_wait_playing
xdotool mousemove --window "$SMOKE_WINDOW" 30 12 mousedown 1
sleep 0.3
xdotool mouseup 1
menu=$(timeout 5 xdotool search --sync --onlyvisible --name '^menu$' | head -n 1) || fail "no Options menu"
sleep 0.5
shot=$(smoke_screenshot menu-held)
xdotool search --onlyvisible --name '^Audio/MIDI Settings$' >/dev/null && fail "releasing the button picked a menu item"
smoke_geometry
menu_y=$(xdotool getwindowgeometry --shell "$menu" | sed -n 's/^Y=//p')
[ "$menu_y" -ge $((Y + 20)) ] || fail "the menu at y $menu_y does not open below the button (window at $Y; $shot)"
xdotool key Escape
sleep 0.3
smoke_close
echo "$SMOKE_NAME: the menu opened below the button and the release picked nothing"

# 4. A settings file cut short: no closing tag.
grep -q 'name="filterState"' "$SMOKE_SETTINGS" || fail "no filterState to lose"
sed -i '/<\/PROPERTIES>/d' "$SMOKE_SETTINGS"
cp "$SMOKE_SETTINGS" "$SMOKE_WORK/cut.settings"
smoke_launch
sleep 2
shot=$(smoke_screenshot damaged-settings)
red=$(strip_red "$shot")
echo "$SMOKE_NAME: $red red pixels in the strip"
[ "$red" -gt 500 ] || fail "no notice on the strip (see $shot)"
kill -TERM "$SMOKE_APP_PID"
smoke_wait_exit
copies=("$SMOKE_SETTINGS".damaged-*)
[ ${#copies[@]} -eq 1 ] && [ -f "${copies[0]}" ] || fail "no damaged copy kept: $(ls "$(dirname "$SMOKE_SETTINGS")")"
cmp -s "${copies[0]}" "$SMOKE_WORK/cut.settings" || fail "the kept copy differs from the cut file"
python3 -c 'import sys, xml.etree.ElementTree as ET; ET.parse(sys.argv[1])' "$SMOKE_SETTINGS" \
  || fail "the new settings file does not parse"
echo "$SMOKE_NAME: the cut settings file was kept as $(basename "${copies[0]}")"

# 5. A FIFO where the settings file belongs.
rm -f "$SMOKE_SETTINGS"
mkfifo "$SMOKE_SETTINGS"
smoke_launch
sleep 2
shot=$(smoke_screenshot fifo-settings)
red=$(strip_red "$shot")
[ "$red" -gt 500 ] || fail "no notice about the FIFO (see $shot)"
kill -TERM "$SMOKE_APP_PID"
smoke_wait_exit
[ -p "$SMOKE_SETTINGS" ] || fail "the FIFO was replaced"
echo "$SMOKE_NAME: a FIFO at the settings path was left alone"
smoke_pass
