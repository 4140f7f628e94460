# The stand-alone program's CPU, for the bench/*_cpu.sh scripts: source it
# instead of smoke_lib.sh, which it brings along (the program is $1).
# QUALITY (0..5, default 0) is the engine quality of the stored state.
source "$(dirname "${BASH_SOURCE[0]}")/../tests/standalone/smoke_lib.sh" "$@"
QUALITY=${QUALITY:-0}

# Nanoseconds on a CPU so far of one thread (a task id), or of all of them.
thread_ns() { awk '{print $1}' /proc/"$SMOKE_APP_PID"/task/"$1"/schedstat 2>/dev/null || echo 0; }
cpu_ns() { cat /proc/"$SMOKE_APP_PID"/task/*/schedstat | awk '{s += $1} END {printf "%.0f", s}'; }
# Clock ticks of user and system time so far, a coarser second opinion.
cpu_ticks() { awk '{print $14 + $15}' /proc/"$SMOKE_APP_PID"/stat; }

# The audio thread: the busiest thread but the message thread (the main one)
# and JUCE's timer thread, over one second. All threads are named after the
# program, so only their load tells the device's thread apart.
audio_thread() {
  local tid before=() best="" most=-1 now
  local tids=($(ls /proc/"$SMOKE_APP_PID"/task))
  for tid in "${tids[@]}"; do before+=("$(thread_ns "$tid")"); done
  sleep 1
  for i in "${!tids[@]}"; do
    tid=${tids[$i]}
    [ "$tid" = "$SMOKE_APP_PID" ] && continue
    grep -q "JUCE Timer" /proc/"$SMOKE_APP_PID"/task/"$tid"/comm 2>/dev/null && continue
    now=$(( $(thread_ns "$tid") - ${before[$i]} ))
    [ "$now" -gt "$most" ] && { most=$now; best=$tid; }
  done
  echo "$best"
}

percent() { echo "scale=2; $1 / $2 / 10000000" | bc; }

# cpu_measure [SECONDS]: shares of one core over the next SECONDS (10): the
# whole program, its message thread and its audio thread
cpu_measure() {
  local seconds=${1:-10} audio na nb ma mb aa ab ta tb
  audio=${CPU_AUDIO_THREAD:=$(audio_thread)}
  ta=$(cpu_ticks); na=$(cpu_ns); ma=$(thread_ns "$SMOKE_APP_PID"); aa=$(thread_ns "$audio")
  sleep "$seconds"
  tb=$(cpu_ticks); nb=$(cpu_ns); mb=$(thread_ns "$SMOKE_APP_PID"); ab=$(thread_ns "$audio")
  echo "whole $(percent $((nb - na)) "$seconds") %, message $(percent $((mb - ma)) "$seconds") %," \
       "audio $(percent $((ab - aa)) "$seconds") % of one core" \
       "(stat: $(echo "scale=1; ($tb - $ta) * 100 / $(getconf CLK_TCK) / $seconds" | bc) %)"
}

# cpu_start_program [DISPLAY-SIZE] [wm]: display, JACK (48 kHz, 256 frames) and
# the program with a stored state of quality QUALITY, a 200 Hz voice playing.
# With "wm", twm runs on the display before the program starts: JUCE asks
# for the window manager's WM_STATE atom only when it opens the display.
cpu_start_program() {
  smoke_start_display "${1:-1280x1024}"
  if [ "${2:-}" = wm ]; then
    command -v twm >/dev/null || fail "needs twm to minimise the window"
    twm >/dev/null 2>&1 & SMOKE_PIDS+=($!)
    sleep 0.5
  fi
  cat >"$SMOKE_WORK/state.xml" <<XML
<Tessivox TessivoxVersion="513"><TessivoxValueTreeID><PARAM id="formant" value="0.5"/><PARAM id="gain" value="0.0"/><PARAM id="pitch" value="0.75"/></TessivoxValueTreeID><TessivoxInvisibleValueTreeID><low_latency_mode param="0"/><new_quality param="$QUALITY"/><detection_hz_low param="50.0"/><detection_hz_high param="800.0"/><noisegate_threshold param="-30.0"/><zerocross_threshold param="10"/></TessivoxInvisibleValueTreeID></Tessivox>
XML
  smoke_start_playing 48000 256 "<VALUE name=\"filterState\" val=\"$(smoke_state_value "$SMOKE_WORK/state.xml")\"/>"
  smoke_play_voice --f0 200
}

# The editor's top left on the screen: EX, EY (after smoke_geometry)
editor_origin() {
  smoke_geometry
  local border=$(( (WIDTH - 640) / 2 ))
  EX=$(( X + border )) EY=$(( Y + HEIGHT - 480 - border ))
}

# cpu_end: the program ends before its JACK server, which keeps JACK's table
# of servers (eight) clean
cpu_end() {
  smoke_stop_voice
  kill "$SMOKE_APP_PID"; wait "$SMOKE_APP_PID" || true; SMOKE_APP_PID=""
}
