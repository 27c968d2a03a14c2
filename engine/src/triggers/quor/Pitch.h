#pragma once

// Deterministic randomness and pitch generation for the sequencer engine.
//
// Every random roll of the engine hashes a song position and a step identity through lowbias32
// with fixed tags, so playback repeats exactly. All functions are pure and allocation-free.

#include "quor/EngineState.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace quor
{
constexpr std::uint32_t lowbias32 (std::uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

namespace hashing
{
constexpr std::uint32_t kGolden = 0x9E3779B9u;
constexpr std::uint32_t kMul2 = 0x85EBCA6Bu;
constexpr std::uint32_t kMul3 = 0xC2B2AE35u;
constexpr std::uint32_t kMul4 = 0x27D4EB2Fu;
constexpr std::uint32_t kMul5 = 0x165667B1u;
constexpr std::uint32_t kMul6 = 0xD3A2646Cu;
constexpr std::uint32_t kMul7 = 0xFD7046C5u;

// Four ASCII letters read big-endian.
constexpr std::uint32_t tag (const char (&s)[5])
{
    return (std::uint32_t (std::uint8_t (s[0])) << 24) |
           (std::uint32_t (std::uint8_t (s[1])) << 16) |
           (std::uint32_t (std::uint8_t (s[2])) << 8) | std::uint32_t (std::uint8_t (s[3]));
}
static_assert (tag ("prob") == 0x70726F62u);

// The unsigned 32-bit view of a parameter value, so products wrap instead of overflowing.
constexpr std::uint32_t u32 (std::int64_t v)
{
    return static_cast<std::uint32_t> (v);
}
} // namespace hashing

struct ScaleDescriptor
{
    std::uint32_t id = 0;
    std::string_view name;
    std::string_view shortName;
    std::array<std::uint8_t, 12> intervals{};
    std::uint8_t intervalCount = 0;
};

constexpr int kScaleCount = 21;
extern const std::array<ScaleDescriptor, kScaleCount> kScaleCatalogue;
extern const std::array<std::int32_t, 8> kMotifDegrees;

// The scale of a SCALE value, clamped to the catalogue.
const ScaleDescriptor& scaleFor (std::int32_t scaleValue);

// MIDI note 0..127 of a scale degree (negative degrees count as 0) at ROOT and TRANS.
std::uint8_t scaleDegreeToNote (int degree, const TrackParams& p);

// MIDI note 0..127 of a step: the motif widened by SPREAD over OCT octaves, with seeded jitter.
std::uint8_t generatePitch (std::uint8_t track, std::uint8_t step, std::uint32_t seed,
                            const TrackParams& p);
} // namespace quor
