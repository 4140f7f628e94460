#!/usr/bin/env bash
# The render tool refuses a WAV file whose data is shorter than its header
# says, and still renders the whole file.
set -euo pipefail
render=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

# One second of 16-bit mono at 48 kHz: a 44-byte header and 96000 bytes of
# data (noise).
python3 - "$dir/whole.wav" <<'PY'
import os, struct, sys
data = os.urandom(96000)
header = b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVEfmt " + \
    struct.pack("<IHHIIHH", 16, 1, 1, 48000, 96000, 2, 16) + b"data" + struct.pack("<I", len(data))
open(sys.argv[1], "wb").write(header + data)
PY
test "$(stat -c %s "$dir/whole.wav")" -eq 96044

"$render" "$dir/whole.wav" "$dir/out.wav"
test -s "$dir/out.wav"

for keep in 44 20044; do # header only; header and 10000 frames
  head -c "$keep" "$dir/whole.wav" > "$dir/cut.wav"
  if "$render" "$dir/cut.wav" "$dir/cut-out.wav" 2> "$dir/err"; then
    echo "a WAV cut to $keep bytes was rendered" >&2
    exit 1
  fi
  grep -q "truncated" "$dir/err" || { cat "$dir/err" >&2; exit 1; }
done
echo ok
