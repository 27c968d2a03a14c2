/*
 * Turns scale parameters into MIDI notes. kScaleCatalogue lists each scale's semitone intervals,
 * scaleFor picks one by the SCALE value, and noteOfDegree maps a degree to a note from ROOT,
 * Sound4 and the octave it wraps into. generatePitch derives a degree range from SPREAD and OCT,
 * walks a fixed eight-step motif across it and adds a hashed jitter, so the same track, step, seed
 * and parameters always give the same note.
 */
#include "quor/Pitch.h"

#include <algorithm>

namespace quor
{
const std::array<ScaleDescriptor, kScaleCount> kScaleCatalogue{ {
    { 0, "Chromatic", "CHRM", { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 }, 12 },
    { 1, "Major", "MAJ", { 0, 2, 4, 5, 7, 9, 11 }, 7 },
    { 2, "Minor", "MIN", { 0, 2, 3, 5, 7, 8, 10 }, 7 },
    { 3, "Dorian", "DOR", { 0, 2, 3, 5, 7, 9, 10 }, 7 },
    { 4, "Major Pentatonic", "MAJPEN", { 0, 2, 4, 7, 9 }, 5 },
    { 5, "Phrygian", "PHRG", { 0, 1, 3, 5, 7, 8, 10 }, 7 },
    { 6, "Harmonic Minor", "HARMIN", { 0, 2, 3, 5, 7, 8, 11 }, 7 },
    { 7, "Blues", "BLUES", { 0, 3, 5, 6, 7, 10 }, 6 },
    { 8, "Minor Pentatonic", "MINPEN", { 0, 3, 5, 7, 10 }, 5 },
    { 9, "Lydian", "LYD", { 0, 2, 4, 6, 7, 9, 11 }, 7 },
    { 10, "Mixolydian", "MIXO", { 0, 2, 4, 5, 7, 9, 10 }, 7 },
    { 11, "Locrian", "LOCR", { 0, 1, 3, 5, 6, 8, 10 }, 7 },
    { 12, "Whole Tone", "WHOLE", { 0, 2, 4, 6, 8, 10 }, 6 },
    { 13, "Double Harmonic", "DBHARM", { 0, 1, 4, 5, 7, 8, 11 }, 7 },
    { 14, "Hungarian Minor", "HUNMIN", { 0, 2, 3, 6, 7, 8, 11 }, 7 },
    { 15, "Phrygian Dominant", "PHRDOM", { 0, 1, 4, 5, 7, 8, 10 }, 7 },
    { 16, "Hirajoshi", "HIRA", { 0, 2, 3, 7, 8 }, 5 },
    { 17, "In Sen", "INSEN", { 0, 1, 5, 7, 10 }, 5 },
    { 18, "Prometheus", "PROM", { 0, 2, 4, 6, 9, 10 }, 6 },
    { 19, "Whole-Half Octatonic", "WH OCT", { 0, 2, 3, 5, 6, 8, 9, 11 }, 8 },
    { 20, "Persian", "PERS", { 0, 1, 4, 5, 6, 8, 11 }, 7 },
} };

const std::array<std::int32_t, 8> kMotifDegrees{ 0, 0, 1, 0, 2, 1, 0, 3 };

const ScaleDescriptor& scaleFor (std::int32_t scaleValue)
{
    // Out-of-range values clamp to the first or last scale, so -1 gives Chromatic.
    return kScaleCatalogue[static_cast<std::size_t> (std::clamp (scaleValue, 0, kScaleCount - 1))];
}

namespace
{
std::uint8_t noteOfDegree (std::int64_t degree, const ScaleDescriptor& scale, const TrackParams& p)
{
    const std::int64_t c = scale.intervalCount;
    // Degrees wrap into octaves: in Major (7 intervals) degree 9 is 12 + 4 semitones up, plus 48,
    // so ROOT 0 and Sound4 0 give note 64; the result is clamped to 0..127.
    const std::int64_t note = std::int64_t (p[param::Root]) + p[param::Sound4] + 12 * (degree / c) +
                              scale.intervals[static_cast<std::size_t> (degree % c)] + 48;
    return static_cast<std::uint8_t> (std::clamp<std::int64_t> (note, 0, 127));
}

std::int64_t spreadJitter (std::uint8_t track, std::uint8_t step, std::uint32_t seed,
                           const TrackParams& p)
{
    using namespace hashing;
    const std::int64_t spread = p[param::Spread];
    if (spread < 34)
        return 0;
    const std::uint32_t h = lowbias32 (
        seed ^ (u32 (p[param::Oct]) * kMul6) ^ (u32 (p[param::Sound4]) * kMul7) ^
        (u32 (p[param::Root]) * kMul3) ^ (u32 (spread) * kMul5) ^ (u32 (track) * kGolden) ^
        (u32 (step) * kMul2) ^ (u32 (p[param::Scale]) * kMul4));
    // SPREAD below 34 gives no jitter; 34..67 gives k = 1 and a jitter of -1, 0 or +1; 68..101
    // gives ±2.
    const std::int64_t k = spread / 34;
    return static_cast<std::int64_t> (h % static_cast<std::uint64_t> (2 * k + 1)) - k;
}
} // namespace

std::uint8_t scaleDegreeToNote (int degree, const TrackParams& p)
{
    return noteOfDegree (std::max (degree, 0), scaleFor (p[param::Scale]), p);
}

std::uint8_t generatePitch (std::uint8_t track, std::uint8_t step, std::uint32_t seed,
                            const TrackParams& p)
{
    const auto& scale = scaleFor (p[param::Scale]);
    const std::int64_t c = scale.intervalCount;
    const std::int64_t spread = p[param::Spread];
    const std::int64_t octaves = p[param::Oct];
    // m is the count of usable degrees: SPREAD 50, OCT 1 in Major gives r = 300 and m = min(7, 4)
    // = 4; SPREAD 0 gives m = 1, so every step plays the first degree.
    const std::int64_t r = spread * (octaves * c - 1);
    const std::int64_t m = r < -99 ? 1 : std::min (octaves * c, r / 100 + 1);

    std::int64_t degree = 0;
    if (m >= 2)
    {
        // Step 9 at SPREAD 50: motif degree 0, plus one pass times 2, plus a jitter of -1..1,
        // clamped into 0..3.
        degree = kMotifDegrees[step % 8] % m;
        degree += (step / 8) * std::max<std::int64_t> (1, spread / 25) +
                  spreadJitter (track, step, seed, p);
        degree = std::clamp<std::int64_t> (degree, 0, m - 1);
    }
    return noteOfDegree (degree, scale, p);
}
} // namespace quor
