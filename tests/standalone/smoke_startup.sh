#!/usr/bin/env bash
# Starting the real program on a running JACK server: from the moment its
# ports exist, jackd finds no period that the program left unfinished, and
# the voice comes back within a few seconds. The first start measures its FFT
# plans and keeps them beside the settings; a later start finds them there
# and measures nothing; a damaged plan file is ignored and written anew.
source "$(dirname "$0")/smoke_lib.sh" "$@"

PLANS="$HOME/.Tessivox/Tessivox.fftplans"

# start_once LABEL: one start with the recorder; checks the periods and the first sound
start_once() {
  smoke_launch_recorded 4
  smoke_wait_recording
  smoke_app_running || fail "$1: the program ended"
  local unfinished sound
  unfinished=$(smoke_unfinished_periods)
  sound=$(smoke_first_sound)
  echo "$SMOKE_NAME: $1: $unfinished unfinished periods, first sound after $sound s"
  [ "$unfinished" -eq 0 ] || fail "$1: jackd reports $unfinished periods the program did not finish"
  python3 -c "import sys; sys.exit(0 if float(sys.argv[1]) < 3.0 else 1)" "$sound" \
    || fail "$1: no sound within 3 s of the launch ($sound s)"
  smoke_close
}

smoke_start_display
smoke_start_jack 48000 256

smoke_write_settings 48000 256
start_once "first start"
[ -s "$PLANS" ] || fail "no plan file after the first start"
cp "$PLANS" "$SMOKE_WORK/plans"

touch -d '2000-01-01' "$PLANS"
start_once "second start"
[ "$(stat -c %Y "$PLANS")" -eq "$(date -d 2000-01-01 +%s)" ] || fail "the second start wrote the plan file again"

head -c 700 /dev/urandom >"$PLANS"
start_once "damaged plan file"
cmp -s "$PLANS" "$SMOKE_WORK/plans" || [ "$(head -n 1 "$PLANS")" = "$(head -n 1 "$SMOKE_WORK/plans")" ] \
  || fail "the damaged plan file was not written anew"
smoke_pass
