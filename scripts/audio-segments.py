#!/usr/bin/env python3
"""Where a recording of raw signed 16-bit little-endian mono samples is not silent.

    audio-segments.py FILE RATE

Prints one line per stretch of sound, "start end" in seconds from the start of the file, after the
line "seconds TOTAL". A stretch is a run of 10 ms windows louder than about -50 dBFS; gaps shorter
than 60 ms belong to the stretch around them.
"""
import array
import sys


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    rate = int(sys.argv[2])
    samples = array.array('h')
    with open(sys.argv[1], 'rb') as f:
        data = f.read()
    samples.frombytes(data[: len(data) - len(data) % 2])
    if sys.byteorder != 'little':
        samples.byteswap()
    window = rate // 100
    loud = []
    for start in range(0, len(samples) - window + 1, window):
        chunk = samples[start:start + window]
        power = sum(s * s for s in chunk) / window
        loud.append(power > 100 * 100)
    print('seconds %.3f' % (len(samples) / rate))
    segments = []
    for i, on in enumerate(loud):
        if not on:
            continue
        t = i * window / rate
        if segments and t - segments[-1][1] < 0.06:
            segments[-1][1] = t + window / rate
        else:
            segments.append([t, t + window / rate])
    for a, b in segments:
        print('%.3f %.3f' % (a, b))


if __name__ == '__main__':
    main()
