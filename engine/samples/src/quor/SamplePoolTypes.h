#pragma once

// Decoded sample data and the result codes shared by the WAV decoder, the sample pool and the
// engine's sample assignment.
//
// A valid SampleData has a non-zero rate and frame count, and both lists hold exactly `frames`
// finite values in -1..1; a mono sample carries the same values in both lists, so players never
// need to look at `channels`.

#include <cstdint>
#include <vector>

namespace quor
{
enum SampleResult : std::uint8_t
{
    kSampleOk = 0,
    kSampleBadSlot = 1,     // slot id outside 1..16 (or a track above 15)
    kSampleMalformed = 2,   // malformed or empty data
    kSampleUnsupported = 3, // a WAV format other than 16- or 24-bit PCM, mono or stereo
    kSampleOverBudget = 4,  // the pool's frame budget would be exceeded
};

struct SampleData
{
    std::uint32_t sampleRate = 0; // Hz
    std::uint32_t frames = 0;
    std::uint8_t channels = 0; // 1 or 2
    std::vector<float> left;
    std::vector<float> right;
};

// kSampleOk when `data` is valid as described above, else kSampleMalformed. Reads every value.
SampleResult checkSampleData (const SampleData& data);
} // namespace quor
