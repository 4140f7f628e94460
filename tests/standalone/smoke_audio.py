#!/usr/bin/env python3
"""Reads a recording of the program's output (the voice player's float WAV).

  smoke_audio.py first-sound WAV STARTED LAUNCHED
      seconds from LAUNCHED (wall clock) to the first non-zero sample, the
      recording's first sample being at STARTED
  smoke_audio.py continuity WAV FROM TO
      over FROM..TO seconds of the recording: the longest run of exact zeros
      in ms, and the largest sample-to-sample step of any 10 ms stretch as a
      share of the largest step in the second around it (the stretch and
      100 ms on each side left out); "zeros_ms=Z step_ratio=R at=T"
"""
import struct
import sys


def read_wav(path):
    data = open(path, 'rb').read()
    at, rate, samples = 12, 48000, None
    while at + 8 <= len(data):
        kind, size = data[at:at + 4], struct.unpack('<I', data[at + 4:at + 8])[0]
        body = data[at + 8:at + 8 + size]
        if kind == b'fmt ':
            rate = struct.unpack('<I', body[4:8])[0]
        elif kind == b'data':
            samples = struct.unpack('<%df' % (len(body) // 4), body[:len(body) // 4 * 4])
        at += 8 + size + (size & 1)
    return rate, samples or ()


def first_sound(path, started, launched):
    rate, x = read_wav(path)
    for i, v in enumerate(x):
        if v != 0.0:
            return started + i / rate - launched
    return float('inf')


def continuity(path, begin, end):
    rate, x = read_wav(path)
    lo, hi = int(begin * rate), min(len(x), int(end * rate))
    longest = run = 0
    for v in x[lo:hi]:
        run = run + 1 if v == 0.0 else 0
        longest = max(longest, run)
    stretch = rate // 100
    steps = []
    for s in range(lo + 1, hi - stretch + 1, stretch):
        steps.append(max(abs(x[i] - x[i - 1]) for i in range(s, s + stretch)))
    worst, where = 0.0, 0.0
    for k, step in enumerate(steps):
        around = [steps[j] for j in range(max(0, k - 50), min(len(steps), k + 51)) if abs(j - k) > 10]
        reference = max(around) if around else 0.0
        ratio = step / reference if reference > 0 else (0.0 if step == 0 else float('inf'))
        if ratio > worst:
            worst, where = ratio, (lo + 1 + k * stretch) / rate
    return longest * 1000.0 / rate, worst, where


if __name__ == '__main__':
    if sys.argv[1] == 'first-sound':
        print('%.3f' % first_sound(sys.argv[2], float(sys.argv[3]), float(sys.argv[4])))
    elif sys.argv[1] == 'continuity':
        z, r, t = continuity(sys.argv[2], float(sys.argv[3]), float(sys.argv[4]))
        print('zeros_ms=%.2f step_ratio=%.2f at=%.2f' % (z, r, t))
    else:
        sys.exit('usage: see the text at the top')
