#!/usr/bin/env python3
"""Pitch and level of the tone in a recording made by jack_rec.

tone.py FILE   prints "FREQUENCY_HZ RMS_DB SOUNDING_SECONDS" for the first channel: the span
               from the first to the last 10 ms window above -50 dBFS, less 50 ms at each end
               (the note's onset and release), its frequency from the rising zero crossings
               (placed between samples by linear interpolation; the median period) and its
               RMS level in dBFS.
               Prints "0 -200 0" when nothing sounds.
tone.py FILE --near HZ
               the same, with the frequency of the strongest partial within two semitones
               of HZ instead: for rich sounds (a pad of two oscillators a fifth apart, a
               piano) whose zero crossings do not follow the played note.
"""
import math
import sys

from level import read_wav

THRESHOLD_DB = -50.0


def first_channel(path):
    samples, channels, rate = read_wav(path)
    return samples[::channels], rate


def sounding_span(samples, rate):
    size = rate // 100
    loud = []
    for start in range(0, len(samples) - size + 1, size):
        power = sum(s * s for s in samples[start:start + size]) / size
        if power > 0 and 10.0 * math.log10(power) > THRESHOLD_DB:
            loud.append(start)
    if not loud:
        return None
    trim = rate // 20
    begin, end = loud[0] + trim, loud[-1] + size - trim
    return (begin, end) if end - begin > rate // 10 else None


def frequency(samples, rate, span=1):
    """From the median length of `span` periods: a loaded machine's JACK server drops or
    repeats a period now and then, and the runs it touches must not move the answer."""
    crossings = [i - 1 + samples[i - 1] / (samples[i - 1] - samples[i])
                 for i in range(1, len(samples)) if samples[i - 1] < 0.0 <= samples[i]]
    if len(crossings) <= span:
        return 0.0
    lengths = sorted(crossings[i + span] - crossings[i] for i in range(len(crossings) - span))
    return span * rate / lengths[len(lengths) // 2]


def strongest_near(samples, rate, target):
    """The peak of the Hann-windowed spectrum of the first half second within two semitones of
    `target`, scanned in 0.5 Hz steps and refined in 0.05 Hz steps (Goertzel's recurrence)."""
    n = min(len(samples), rate // 2)
    x = [samples[i] * (0.5 - 0.5 * math.cos(2 * math.pi * i / (n - 1))) for i in range(n)]

    def power(f):
        coeff = 2.0 * math.cos(2.0 * math.pi * f / rate)
        s1 = s2 = 0.0
        for v in x:
            s1, s2 = v + coeff * s1 - s2, s1
        return s1 * s1 + s2 * s2 - coeff * s1 * s2

    low, high = target * 2 ** (-2 / 12), target * 2 ** (2 / 12)
    coarse = max((low + 0.5 * k for k in range(int((high - low) / 0.5) + 1)), key=power)
    return max((coarse - 0.5 + 0.05 * k for k in range(21)), key=power)


def main():
    samples, rate = first_channel(sys.argv[1])
    span = sounding_span(samples, rate)
    if span is None:
        print("0 -200 0")
        return
    part = samples[span[0]:span[1]]
    power = sum(s * s for s in part) / len(part)
    if "--near" in sys.argv:
        found = strongest_near(part, rate, float(sys.argv[sys.argv.index("--near") + 1]))
    else:
        found = frequency(part, rate)
    print("%.3f %.2f %.2f" % (found, 10.0 * math.log10(power), len(part) / rate))


main()
