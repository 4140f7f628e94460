#!/usr/bin/env bash
# Start-up of the stand-alone program on a dummy JACK server (48 kHz, 256
# frames), STARTS times (5) with one settings folder, so that later starts
# find what the first one kept: for each, the periods jackd found unfinished
# since the launch, and the time from the launch to
# the first sound of a voice played through it.
#   bench/startup_stall.sh build/Tessivox_artefacts/Release/Standalone/Tessivox [STARTS]
# Needs TESSIVOX_JACKVOICE (build/tests/tessivox-jackvoice).
source "$(dirname "$0")/../tests/standalone/smoke_lib.sh" "$@"
starts=${2:-5}
smoke_start_display
smoke_start_jack 48000 256
smoke_write_settings 48000 256
for ((n = 1; n <= starts; n++)); do
  smoke_launch_recorded 3
  smoke_wait_recording
  echo "start $n: $(smoke_unfinished_periods) unfinished periods, first sound after $(smoke_first_sound) s"
  tail -n +"$((SMOKE_LAUNCH_LINE + 1))" "$SMOKE_WORK/jackd.log" | grep -e 'not finished' -e 'Process error' \
    | sed 's/, state = .*//' | sort | uniq -c | sed 's/^/    jackd: /' || true
  smoke_close
done
