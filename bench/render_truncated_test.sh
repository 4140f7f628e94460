#!/usr/bin/env bash
# The render tool refuses a WAV file whose data is shorter than its header
# says, and still renders the whole file.
set -euo pipefail
render=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

# One second of 16-bit mono at 48 kHz: a 44-byte header and 96000 bytes of
# data (noise).
le32() { printf "\\x%02x\\x%02x\\x%02x\\x%02x" $(($1 & 255)) $((($1 >> 8) & 255)) $((($1 >> 16) & 255)) $((($1 >> 24) & 255)); }
{
  printf 'RIFF'; printf "$(le32 $((36 + 96000)))"; printf 'WAVEfmt '
  printf "$(le32 16)"; printf '\x01\x00\x01\x00'; printf "$(le32 48000)"; printf "$(le32 96000)"
  printf '\x02\x00\x10\x00'; printf 'data'; printf "$(le32 96000)"
  head -c 96000 /dev/urandom
} > "$dir/whole.wav"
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
