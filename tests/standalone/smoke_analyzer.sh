#!/usr/bin/env bash
# The Analyzer window in the real program: "Analyzer" clicked with the mouse
# while a 200 Hz voice plays through JACK. The window shows the spectrum line
# with its fundamental at 200 Hz and the f0 line there; the mini analyzer
# shows the voice too. The window closes through its own close button, opens
# again, and the program quits cleanly with it open. Leaves analyzer.png.
source "$(dirname "$0")/smoke_lib.sh" "$@"

smoke_start_display 1600x1200
smoke_start_playing 48000 256
smoke_play_voice --f0 200
sleep 1

# The editor fills the window's content, 640 x 480, under the title bar; the
# "Analyzer" button is at editor (30, 412), 120 x 20.
smoke_geometry
border=$(( (WIDTH - 640) / 2 ))
EX=$(( X + border )) EY=$(( Y + HEIGHT - 480 - border ))
MAIN_X=$X MAIN_Y=$Y
click_analyzer_button() { smoke_click $(( EX - MAIN_X + 90 )) $(( EY - MAIN_Y + 422 )); }

analyzer_window() { xdotool search --onlyvisible --name '^Analyzer$' | head -n 1; }
click_analyzer_button
wait_for 100 sh -c 'xdotool search --onlyvisible --name "^Analyzer$"' || true
ANALYZER=$(analyzer_window)
[ -n "$ANALYZER" ] || fail "\"Analyzer\" opened no window"
# Opened where the framework puts it, over the editor: moved below it, so
# that both analyzers are in view.
xdotool windowmove "$ANALYZER" 20 $(( MAIN_Y + 480 + 80 ))
sleep 0.3

# Its content, 640 x 480, under its own title bar.
eval "$(xdotool getwindowgeometry --shell "$ANALYZER")"
AW=$WIDTH AH=$HEIGHT
aborder=$(( (AW - 640) / 2 ))
AX=$(( X + aborder )) AY=$(( Y + AH - 480 - aborder ))
[ "$aborder" -ge 0 ] && [ $(( AY - Y )) -ge 10 ] || fail "the Analyzer window ($AW x $AH) does not hold a 640 x 480 view"
sleep 1.5

shot=$(smoke_screenshot screen-analyzer)
convert "$shot" -crop "640x480+${AX}+${AY}" +repage "$SMOKE_ARTIFACTS/analyzer.png"
convert "$shot" -crop "439x181+$(( EX + 181 ))+$(( EY + 279 ))" +repage "$SMOKE_WORK/mini.png"

python3 - "$SMOKE_ARTIFACTS/analyzer.png" "$SMOKE_WORK/mini.png" <<'PY' || fail "the analyzers do not show the voice"
import math, subprocess, sys

def pixels(path):
    w, h = map(int, subprocess.check_output(["identify", "-format", "%w %h", path]).split())
    raw = subprocess.check_output(["convert", path, "-depth", "8", "rgb:-"])
    return w, h, [tuple(raw[i:i + 3]) for i in range(0, len(raw), 3)]

w, h, px = pixels(sys.argv[1])
at = lambda x, y: px[y * w + x]
# The grid is half-white over the background; only the spectrum line is opaque white.
white = lambda c: min(c) >= 235
# Grid lines: 50..5000 Hz at 1, 2, 5 per decade; -100..-10 dB every 10 dB.
grid_x = [round(640 * (math.log10(f) - math.log10(50)) / 2) for f in (50, 100, 200, 500, 1000, 2000, 5000)]
grid_y = [round(480 * (1 - o / 100)) for o in range(0, 100, 10)]
off_grid = lambda x, y: all(abs(x - g) > 3 for g in grid_x) and all(abs(y - g) > 3 for g in grid_y)
line = [(x, y) for y in range(h) for x in range(w) if white(at(x, y)) and off_grid(x, y)]
print("spectrum line: %d white pixels away from the grid" % len(line))
ok = len(line) > 300

# The fundamental is the strongest partial: the line's highest point lies at 200 Hz.
top = min(line, key=lambda p: p[1]) if line else (-1, -1)
f0x = 640 * (math.log10(200) - math.log10(50)) / 2
print("highest point of the spectrum at x = %d (200 Hz at %.1f)" % (top[0], f0x))
ok &= abs(top[0] - f0x) <= 6

# The f0 line: a coloured (not grey) vertical line at 200 Hz over most of the height.
coloured = lambda c: max(c) - min(c) >= 60
rows = [y for y in range(0, h, 4) if any(coloured(at(x, y)) for x in range(int(f0x) - 4, int(f0x) + 5))]
elsewhere = [y for y in range(0, h, 4) if any(coloured(at(x, y)) for x in range(int(f0x) + 40, int(f0x) + 49))]
c = at(int(round(f0x)), 200)
print("f0 line at x = %.1f in %d of %d rows (colour %s); %d rows with colour 40 px to its right"
      % (f0x, len(rows), len(range(0, h, 4)), c, len(elsewhere)))
ok &= len(rows) > 0.8 * len(range(0, h, 4)) and len(elsewhere) < 5

# The mini analyzer: its white line (the fade aside) over the middle of its width.
mw, mh, mpx = pixels(sys.argv[2])
mini = [x for y in range(mh) for x in range(int(mw * 0.2), int(mw * 0.8)) if min(mpx[y * mw + x]) >= 235]
print("mini analyzer: %d white pixels in its middle" % len(mini))
ok &= len(mini) > 100
sys.exit(0 if ok else 1)
PY

# Its own close button (the right end of its title bar) closes it; the
# program keeps running and "Analyzer" opens a new one.
smoke_click $(( AW - 13 )) 12 "$ANALYZER"
wait_for 50 sh -c '! xdotool search --onlyvisible --name "^Analyzer$"' || fail "the Analyzer window did not close"
smoke_app_running || fail "the program ended when the Analyzer window closed"
click_analyzer_button
wait_for 100 sh -c 'xdotool search --onlyvisible --name "^Analyzer$"' || fail "\"Analyzer\" did not open the window again"
sleep 0.5

# Closing the program with the window open deletes it with the editor.
smoke_stop_voice
smoke_close
smoke_pass
