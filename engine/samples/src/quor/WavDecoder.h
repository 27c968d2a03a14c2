#pragma once

// Decodes RIFF/WAVE bytes holding 16- or 24-bit integer PCM, mono or stereo, into SampleData.
//
// Everything else is refused with a code, never with an exception, and the decoder never reads
// outside the given bytes: chunk bounds are computed in 64 bits, so a chunk size near 4 GiB
// cannot wrap around and pass the bounds check. Reading the format allocates nothing, so a caller
// can check the frame count against a budget before `decodeWavData` allocates for it.
//
// Pure functions of their arguments: safe from any thread, but decoding allocates, so never on
// the audio thread.

#include "quor/SamplePoolTypes.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace quor
{
// What the "fmt " and "data" chunks say, checked against each other and the byte count.
struct WavFormat
{
    std::uint32_t sampleRate = 0;
    std::uint16_t channels = 0;
    std::uint16_t bitsPerSample = 0;
    std::uint16_t blockAlign = 0;
    std::uint32_t frames = 0;
    std::size_t dataOffset = 0; // first byte of the first frame
};

// Checks the container and the format without touching the sample data. kSampleOk fills
// `format`; any other code leaves it zeroed.
SampleResult readWavFormat (std::span<const std::uint8_t> bytes, WavFormat& format);

// Converts the frames that `format` (from readWavFormat on the same bytes) describes into `out`.
// A format that does not fit the bytes is refused with kSampleMalformed and leaves `out` as it was.
SampleResult decodeWavData (std::span<const std::uint8_t> bytes, const WavFormat& format,
                            SampleData& out);

// readWavFormat, then decodeWavData. `out` is emptied first, so a failure leaves it empty.
SampleResult decodeWav (std::span<const std::uint8_t> bytes, SampleData& out);
} // namespace quor
