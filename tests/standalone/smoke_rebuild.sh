#!/usr/bin/env bash
# Engine rebuilds under a voice: the output recorded through JACK has no hole
# (no run of exact zeros over 1 ms) and no step above the voice's own in the
# second around it, across the swap to measured plans after the first start,
# a Config close with the quality changed, and one with nothing changed.
source "$(dirname "$0")/smoke_lib.sh" "$@"

# check_continuity LABEL FROM TO: the recording between two wall-clock times
check_continuity() {
  local result zeros ratio
  result=$(smoke_continuity "$2" "$3")
  echo "$SMOKE_NAME: $1: $result"
  zeros=$(sed -n 's/.*zeros_ms=\([0-9.]*\).*/\1/p' <<<"$result")
  ratio=$(sed -n 's/.*step_ratio=\([0-9.a-z]*\).*/\1/p' <<<"$result")
  python3 -c "import sys; sys.exit(0 if float(sys.argv[1]) <= 1.0 else 1)" "$zeros" \
    || fail "$1: $zeros ms of silence in the sound"
  python3 -c "import sys; sys.exit(0 if float(sys.argv[1]) <= 1.25 else 1)" "$ratio" \
    || fail "$1: a step $ratio times the voice's own largest"
}

# close_config [quality]: opens the Config window, clicks the quality's right
# end when asked, closes it; prints the wall clock of the close
close_config() {
  smoke_click $((EX + 90)) $((EY + 454))
  local config
  config=$(timeout 10 xdotool search --sync --onlyvisible --name '^Config$' | head -n 1) || true
  [ -n "$config" ] || fail "the Config button opened no \"Config\" window"
  sleep 0.5
  eval "$(xdotool getwindowgeometry --shell "$config" | sed 's/^/CONFIG_/')"
  local cborder=$(( (CONFIG_WIDTH - 500) / 2 ))
  local cx=$cborder cy=$(( CONFIG_HEIGHT - 200 - cborder ))
  if [ -n "${1:-}" ]; then
    smoke_click $(( cx + 420 )) $(( cy + 55 )) "$config"
    sleep 0.3
  fi
  date +%s.%N
  smoke_click $(( CONFIG_WIDTH - 13 )) 12 "$config"
  for ((i = 0; i < 50; i++)); do
    xdotool search --onlyvisible --name '^Config$' >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  fail "the Config window did not close"
}

smoke_start_display
smoke_start_jack 48000 256
smoke_write_settings 48000 256
smoke_launch_recorded 12
smoke_wait_playing
smoke_geometry
border=$(( (WIDTH - 640) / 2 ))
EX=$(( border )) EY=$(( HEIGHT - 480 - border ))
sleep 2.5
changed=$(close_config quality)
sleep 2.5
unchanged=$(close_config)
smoke_wait_recording
smoke_app_running || fail "the program ended"

# From when the voice is through (a second after the launch) to before the first close.
check_continuity "after the start" "$(python3 -c "print($SMOKE_LAUNCHED + 1.0)")" "$(python3 -c "print($changed - 0.3)")"
check_continuity "quality changed" "$(python3 -c "print($changed - 0.3)")" "$(python3 -c "print($changed + 1.5)")"
check_continuity "nothing changed" "$(python3 -c "print($unchanged - 0.3)")" "$(python3 -c "print($unchanged + 1.5)")"
smoke_close
smoke_state_settings | grep -qx 'new_quality=5\(\.0*\)\?' || fail "the quality was not stored: $(smoke_state_settings | tr '\n' ' ')"
smoke_pass
