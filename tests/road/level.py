#!/usr/bin/env python3
"""Levels of a recording made by jack_rec.

level.py FILE            prints one line per 100 ms window: start second and RMS in dBFS
level.py FILE --summary  prints "PEAK_DB SOUNDING_SECONDS LAST_SOUND_SECOND": the loudest
                         window, how long the recording holds level (above -50 dBFS) and where
                         the last such window starts (-1 when none)
level.py FILE --runs     prints one line per run of windows that hold level: its start second,
                         its length in seconds and its loudest window in dBFS
"""
import math
import struct
import sys
import wave

THRESHOLD_DB = -50.0


def read_wav(path):
    """The samples of a 16- or 32-bit WAV file, interleaved, scaled to -1..1, with the channel
    count and the sample rate."""
    with wave.open(path) as w:
        channels, width, rate = w.getnchannels(), w.getsampwidth(), w.getframerate()
        frames = w.readframes(w.getnframes())
    if width == 2:
        samples = struct.unpack("<%dh" % (len(frames) // 2), frames)
        scale = 32768.0
    elif width == 4:
        samples = struct.unpack("<%di" % (len(frames) // 4), frames)
        scale = 2147483648.0
    else:
        raise SystemExit("unsupported sample width %d" % width)
    return [s / scale for s in samples], channels, rate


def windows(path, seconds=0.1):
    samples, channels, rate = read_wav(path)
    size = int(rate * seconds) * channels
    for start in range(0, len(samples) - size + 1, size):
        chunk = samples[start:start + size]
        power = sum(s ** 2 for s in chunk) / len(chunk)
        db = 10.0 * math.log10(power) if power > 0 else -200.0
        yield start / channels / rate, db


def runs(levels, seconds=0.1):
    """(start, length, peak) of each run of consecutive windows above the threshold."""
    found, current = [], None
    for t, db in levels:
        if db > THRESHOLD_DB:
            if current is None:
                current = [t, 0.0, db]
            current[1] += seconds
            current[2] = max(current[2], db)
        elif current is not None:
            found.append(tuple(current))
            current = None
    if current is not None:
        found.append(tuple(current))
    return found


def main():
    levels = list(windows(sys.argv[1]))
    if "--runs" in sys.argv:
        for start, length, peak in runs(levels):
            print("%.1f %.1f %.1f" % (start, length, peak))
        return
    if "--summary" not in sys.argv:
        for t, db in levels:
            print("%.1f %.1f" % (t, db))
        return
    loud = [(t, db) for t, db in levels if db > THRESHOLD_DB]
    peak = max((db for _, db in levels), default=-200.0)
    last = loud[-1][0] if loud else -1.0
    print("%.2f %.1f %.1f" % (peak, len(loud) * 0.1, last))


if __name__ == "__main__":
    main()
