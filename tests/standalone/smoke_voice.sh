#!/usr/bin/env bash
# A voice through the real program over JACK: a 200 Hz voice comes out at
# 300 Hz with the pitch at 0.75 (a factor of 1.5), stored as the program's state.
source "$(dirname "$0")/smoke_lib.sh" "$@"

cat >"$SMOKE_WORK/state.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<Tessivox TessivoxVersion="513"><TessivoxValueTreeID><PARAM id="formant" value="0.5"/><PARAM id="gain" value="0.0"/><PARAM id="pitch" value="0.75"/></TessivoxValueTreeID><TessivoxInvisibleValueTreeID><low_latency_mode param="0"/><new_quality param="0"/><detection_hz_low param="50.0"/><detection_hz_high param="800.0"/><noisegate_threshold param="-30.0"/><zerocross_threshold param="10"/></TessivoxInvisibleValueTreeID><wave_shaper points_datawave_shaper="1" wave_shapersize="2" wave_shaper0x="0.0" wave_shaper0y="0.5" wave_shaper0d="1" wave_shaper0h="0" wave_shaper0v="1" wave_shaper0rx="0.5" wave_shaper0ry="0.5" wave_shaper0rd="0" wave_shaper0rh="1" wave_shaper0rv="1" wave_shaper1x="1.0" wave_shaper1y="0.5" wave_shaper1d="1" wave_shaper1h="0" wave_shaper1v="1" wave_shaper1rx="0.5" wave_shaper1ry="0.5" wave_shaper1rd="0" wave_shaper1rh="1" wave_shaper1rv="1"/></Tessivox>
XML

smoke_start_display
smoke_start_playing 48000 256 "<VALUE name=\"filterState\" val=\"$(smoke_state_value "$SMOKE_WORK/state.xml")\"/>"

heard=$("$SMOKE_JACKVOICE" --f0 200 --to Tessivox:in_1 --from Tessivox:out_1 --seconds 4 --report-f0 \
        2>"$SMOKE_WORK/voice.log" | sed -n 's/^f0 //p')
echo "$SMOKE_NAME: output f0 $heard Hz"
python3 -c "import sys; f=float(sys.argv[1]); sys.exit(0 if abs(f - 300) < 6 else 1)" "${heard:-0}" \
  || fail "a 200 Hz voice at pitch 0.75 came out at ${heard:-no} Hz, not 300 Hz"

smoke_close
grep -q 'pitch' <(smoke_state_xml) || fail "no state stored"
smoke_pass
