#!/usr/bin/env bash
# Starting the real program on a running JACK server: from the moment its
# ports exist, jackd finds no period that the program left unfinished, and
# the voice comes back within a few seconds. The first start measures its FFT
# plans and keeps them beside the settings; a later start finds them there
# and measures nothing; a damaged plan file is ignored and written anew.
source "$(dirname "$0")/smoke_lib.sh" "$@"

PLANS="$HOME/.Tessivox/Tessivox.fftplans"

# start_once LABEL [PREPARE]: one start with the recorder (PREPARE runs
# before it); checks the periods and the first sound. A loaded machine can
# starve a non-realtime server for a period now and then; a program that
# stalls does so at every start, so a start with unfinished periods is tried
# twice more.
start_once() {
  local unfinished sound counts=""
  for attempt in 1 2 3; do
    ${2:-true}
    smoke_launch_recorded 4
    smoke_wait_recording
    smoke_app_running || fail "$1: the program ended"
    unfinished=$(smoke_unfinished_periods)
    sound=$(smoke_first_sound)
    echo "$SMOKE_NAME: $1: $unfinished unfinished periods, first sound after $sound s"
    python3 -c "import sys; sys.exit(0 if float(sys.argv[1]) < 3.0 else 1)" "$sound" \
      || fail "$1: no sound within 3 s of the launch ($sound s)"
    smoke_close
    [ "$unfinished" -eq 0 ] && return 0
    counts+=" $unfinished"
  done
  fail "$1: jackd reports periods the program did not finish at every start:$counts"
}

smoke_start_display
smoke_start_jack 48000 256

smoke_write_settings 48000 256
fresh_start() { rm -f "$PLANS"; }
start_once "first start" fresh_start
[ -s "$PLANS" ] || fail "no plan file after the first start"
cp "$PLANS" "$SMOKE_WORK/plans"

dated_plans() { touch -d '2000-01-01' "$PLANS"; }
start_once "second start" dated_plans
[ "$(stat -c %Y "$PLANS")" -eq "$(date -d 2000-01-01 +%s)" ] || fail "the second start wrote the plan file again"

damaged_plans() { head -c 700 /dev/urandom >"$PLANS"; }
start_once "damaged plan file" damaged_plans
cmp -s "$PLANS" "$SMOKE_WORK/plans" || [ "$(head -n 1 "$PLANS")" = "$(head -n 1 "$SMOKE_WORK/plans")" ] \
  || fail "the damaged plan file was not written anew"
smoke_pass
