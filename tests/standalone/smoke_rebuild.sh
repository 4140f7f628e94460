#!/usr/bin/env bash
# Engine rebuilds under a voice: the output recorded through JACK has no hole
# (no run of exact zeros over 1 ms) and no step above the voice's own in the
# second around it, across the swap to measured plans after the first start,
# a Config close with the quality changed, and one with nothing changed.
# A stretch in which jackd reports an unfinished period (a loaded machine
# starves a non-realtime server) says nothing about the program: it is run
# again, up to three times.
source "$(dirname "$0")/smoke_lib.sh" "$@"

# judge LABEL FROM TO LINE0 LINE1: the recording between two wall-clock times,
# unless jackd's log lines LINE0..LINE1 report unfinished periods
judge() {
  local result zeros ratio xruns
  xruns=$(sed -n "$(($4 + 1)),$5p" "$SMOKE_WORK/jackd.log" | grep -c -e 'not finished' -e 'Process error' || true)
  result=$(smoke_continuity "$2" "$3")
  if [ "$xruns" -gt 0 ]; then
    echo "$SMOKE_NAME: $1: $result, not judged: $xruns unfinished periods"
    return 0
  fi
  echo "$SMOKE_NAME: $1: $result"
  judged+=" $1"
  zeros=$(sed -n 's/.*zeros_ms=\([0-9.]*\).*/\1/p' <<<"$result")
  ratio=$(sed -n 's/.*step_ratio=\([0-9.a-z]*\).*/\1/p' <<<"$result")
  python3 -c "import sys; sys.exit(0 if float(sys.argv[1]) <= 1.0 else 1)" "$zeros" \
    || failures+="$1: $zeros ms of silence in the sound; "
  python3 -c "import sys; sys.exit(0 if float(sys.argv[1]) <= 1.25 else 1)" "$ratio" \
    || failures+="$1: a step $ratio times the voice's own largest; "
}

log_lines() { wc -l <"$SMOKE_WORK/jackd.log"; }

# close_config [quality]: opens the Config window, clicks the quality's right
# end when asked, closes it; sets CLOSED (wall clock of the close) and
# BEFORE_CLOSE (jackd's log lines just before)
close_config() {
  smoke_click $((EX + 90)) $((EY + 454))
  local config
  config=$(timeout 10 xdotool search --sync --onlyvisible --name '^Config$' | head -n 1) || true
  [ -n "$config" ] || fail "the Config button opened no \"Config\" window"
  sleep 0.5
  eval "$(xdotool getwindowgeometry --shell "$config" | sed 's/^/CONFIG_/')"
  local cborder=$(( (CONFIG_WIDTH - 500) / 2 ))
  local cx=$cborder cy=$(( CONFIG_HEIGHT - 200 - cborder ))
  BEFORE_CLOSE=$(log_lines)
  if [ -n "${1:-}" ]; then
    smoke_click $(( cx + 420 )) $(( cy + 55 )) "$config"
    sleep 0.3
  fi
  CLOSED=$(date +%s.%N)
  smoke_click $(( CONFIG_WIDTH - 13 )) 12 "$config"
  for ((i = 0; i < 50; i++)); do
    xdotool search --onlyvisible --name '^Config$' >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  fail "the Config window did not close"
}

at() { python3 -c "print($1 + $2)"; }

smoke_start_display
smoke_start_jack 48000 512
failures="" judged=""
for attempt in 1 2 3; do
  rm -rf "$HOME/.Tessivox"
  smoke_write_settings 48000 512
  smoke_launch_recorded 11
  smoke_wait_playing
  smoke_geometry
  border=$(( (WIDTH - 640) / 2 ))
  EX=$(( border )) EY=$(( HEIGHT - 480 - border ))
  sleep 2.5
  close_config quality
  changed=$CLOSED changed_line=$BEFORE_CLOSE
  sleep 1.6
  after_changed=$(log_lines)
  sleep 0.5
  close_config
  unchanged=$CLOSED unchanged_line=$BEFORE_CLOSE
  sleep 1.6
  after_unchanged=$(log_lines)
  smoke_wait_recording
  smoke_app_running || fail "the program ended"

  # From when the voice is through (a second after the launch) to the first close.
  [[ " $judged " == *" after the start "* ]] \
    || judge "after the start" "$(at "$SMOKE_LAUNCHED" 1.0)" "$(at "$changed" -0.3)" "$SMOKE_LAUNCH_LINE" "$changed_line"
  [[ " $judged " == *" quality changed "* ]] \
    || judge "quality changed" "$(at "$changed" -0.3)" "$(at "$changed" 1.5)" "$changed_line" "$after_changed"
  [[ " $judged " == *" nothing changed "* ]] \
    || judge "nothing changed" "$(at "$unchanged" -0.3)" "$(at "$unchanged" 1.5)" "$unchanged_line" "$after_unchanged"
  if [ -n "$failures" ]; then
    cp "$SMOKE_WORK/record.wav" "$SMOKE_ARTIFACTS/rebuild-record.wav"
    fail "${failures}see rebuild-record.wav"
  fi
  smoke_close
  smoke_state_settings | grep -qx 'new_quality=5\(\.0*\)\?' || fail "the quality was not stored: $(smoke_state_settings | tr '\n' ' ')"
  [ "$(wc -w <<<"$judged")" -ge 7 ] && smoke_pass && exit 0
done
fail "unfinished periods in every run: judged only${judged:- nothing}"
