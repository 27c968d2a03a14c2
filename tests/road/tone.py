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
               of HZ instead (the median over five half-second windows): for rich sounds (a
               pad of two oscillators a fifth apart, a piano) whose zero crossings do not
               follow the played note.
tone.py FILE --pitch HZ
               the same, with the fundamental instead: the median over five short windows
               of a YIN estimate (the first lag whose cumulative-mean-normalised difference
               falls under 0.15, refined by a parabola), moved by whole octaves to within
               half an octave of HZ. Neither the strongest partial nor the zero crossings
               follow the note of an FM voice, whose sidebands can outweigh it; the period
               does. A pad of two oscillators a fifth apart repeats an octave below its
               note, hence the octave move.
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


def strongest_near(samples, rate, target, count=5):
    """The median over `count` half-second windows spread over the sound of the peak of each
    one's Hann-windowed spectrum within two semitones of `target`. A loaded machine's JACK server
    can drop a period: the phase jump moves that window's peak by several cents, and the
    median leaves it out."""
    n = min(len(samples), rate // 2)
    step = max(1, (len(samples) - n) // max(1, count - 1))
    found = sorted(peak_near(samples[i:i + n], rate, target)
                   for i in range(0, len(samples) - n + 1, step)[:count])
    return found[len(found) // 2]


def peak_near(x, rate, target):
    """The peak of the Hann-windowed spectrum of `x` within two semitones of `target`, scanned
    in 0.5 Hz steps and refined in 0.05 Hz steps (Goertzel's recurrence)."""
    n = len(x)
    x = [x[i] * (0.5 - 0.5 * math.cos(2 * math.pi * i / (n - 1))) for i in range(n)]

    def power(f):
        coeff = 2.0 * math.cos(2.0 * math.pi * f / rate)
        s1 = s2 = 0.0
        for v in x:
            s1, s2 = v + coeff * s1 - s2, s1
        return s1 * s1 + s2 * s2 - coeff * s1 * s2

    low, high = target * 2 ** (-2 / 12), target * 2 ** (2 / 12)
    coarse = max((low + 0.5 * k for k in range(int((high - low) / 0.5) + 1)), key=power)
    return max((coarse - 0.5 + 0.05 * k for k in range(21)), key=power)


def yin(x, rate, low=60.0, high=2000.0, threshold=0.15):
    """The fundamental of `x` (longer than rate / low samples), 0.0 when none is found."""
    max_lag = int(rate / low)
    window = len(x) - max_lag - 2
    if window <= 0:
        return 0.0
    head = x[:window]
    diffs = [0.0]
    for lag in range(1, max_lag + 2):
        diffs.append(sum((a - b) * (a - b) for a, b in zip(head, x[lag:lag + window])))
    normalised = [1.0] * len(diffs)
    total = 0.0
    for lag in range(1, len(diffs)):
        total += diffs[lag]
        normalised[lag] = diffs[lag] * lag / total if total > 0 else 1.0
    lag = int(rate / high)
    while lag < max_lag and normalised[lag] >= threshold:
        lag += 1
    if lag >= max_lag:
        return 0.0
    while lag < max_lag and normalised[lag + 1] < normalised[lag]:
        lag += 1
    a, b, c = normalised[lag - 1], normalised[lag], normalised[lag + 1]
    bend = a - 2.0 * b + c
    return rate / (lag + (0.5 * (a - c) / bend if bend != 0 else 0.0))


def fundamental_near(samples, rate, target, count=5):
    size = int(rate / 60.0) + 1200
    step = max(1, (len(samples) - size) // count)
    found = sorted(f for f in (yin(samples[i:i + size], rate)
                               for i in range(0, max(1, len(samples) - size), step)) if f > 0)
    if not found:
        return 0.0
    f = found[len(found) // 2]
    while f < target / math.sqrt(2.0):
        f *= 2.0
    while f > target * math.sqrt(2.0):
        f /= 2.0
    return f


def main():
    samples, rate = first_channel(sys.argv[1])
    span = sounding_span(samples, rate)
    if span is None:
        print("0 -200 0")
        return
    part = samples[span[0]:span[1]]
    power = sum(s * s for s in part) / len(part)
    if "--pitch" in sys.argv:
        found = fundamental_near(part, rate, float(sys.argv[sys.argv.index("--pitch") + 1]))
    elif "--near" in sys.argv:
        found = strongest_near(part, rate, float(sys.argv[sys.argv.index("--near") + 1]))
    else:
        found = frequency(part, rate)
    print("%.3f %.2f %.2f" % (found, 10.0 * math.log10(power), len(part) / rate))


main()
