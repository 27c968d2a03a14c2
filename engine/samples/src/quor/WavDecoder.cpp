/*
 * Parses a RIFF/WAVE container and converts its 16- or 24-bit PCM frames into float lists.
 * readWavFormat finds the chunks with findChunk and checks the fmt fields against the data chunk
 * without allocating. decodeWavData rechecks that format against the bytes with fitsBytes before
 * sizing the output and reading each frame. decodeWav runs the two in that order on an emptied
 * output.
 */
#include "quor/WavDecoder.h"

#include <algorithm>
#include <cstring>

namespace quor
{
namespace
{
// The sum of a twelve-byte RIFF header, an eight-byte fmt header with its sixteen-byte body, and
// an eight-byte data header.
constexpr std::size_t kMinimumFileSize = 44;
constexpr std::size_t kRiffBodyOffset = 12;
constexpr std::size_t kChunkHeaderSize = 8;
constexpr std::uint64_t kFmtMinimumSize = 16;
constexpr std::uint16_t kFormatPcm = 1;

std::uint16_t readU16 (const std::uint8_t* p)
{
    // Little-endian, as RIFF stores its numbers.
    return static_cast<std::uint16_t> (p[0] | (p[1] << 8));
}

std::uint32_t readU32 (const std::uint8_t* p)
{
    return static_cast<std::uint32_t> (p[0]) | (static_cast<std::uint32_t> (p[1]) << 8) |
           (static_cast<std::uint32_t> (p[2]) << 16) | (static_cast<std::uint32_t> (p[3]) << 24);
}

bool hasTag (const std::uint8_t* p, const char* tag)
{
    return std::memcmp (p, tag, 4) == 0;
}

struct Chunk
{
    std::size_t dataOffset = 0;
    std::uint64_t size = 0;
};

// Walks the chunk list from the start of the RIFF body. The offset never passes the byte count
// and a chunk size is below 2^32, so the 64-bit sums cannot wrap, and each step moves forward
// by at least a header. A chunk reaching past the bytes ends the search with an error even
// when it is not the one looked for.
SampleResult findChunk (std::span<const std::uint8_t> bytes, const char* tag, Chunk& found)
{
    const std::uint64_t total = bytes.size();
    std::uint64_t offset = kRiffBodyOffset;

    while (offset + kChunkHeaderSize <= total)
    {
        const std::uint8_t* header = bytes.data() + offset;
        const std::uint64_t size = readU32 (header + 4);
        const std::uint64_t end = offset + kChunkHeaderSize + size;

        if (end > total)
            return kSampleMalformed;

        if (hasTag (header, tag))
        {
            found = { static_cast<std::size_t> (offset + kChunkHeaderSize), size };
            return kSampleOk;
        }

        // RIFF pads an odd-sized chunk with one byte: a 5-byte chunk at offset 12 ends at 25, and
        // the next header starts at 26.
        offset = end + (size & 1u);
    }

    return kSampleMalformed;
}

bool isSupportedFormat (std::uint16_t audioFormat, std::uint16_t channels, std::uint16_t bits,
                        std::uint32_t sampleRate)
{
    return audioFormat == kFormatPcm && (channels == 1 || channels == 2) &&
           (bits == 16 || bits == 24) && sampleRate != 0;
}

SampleResult checkDataLayout (const Chunk& data, WavFormat& format)
{
    const std::uint64_t blockAlign = format.blockAlign;

    // A block must hold exactly one sample of each channel: 24-bit stereo gives 3 * 2 = 6 bytes.
    if (static_cast<std::uint64_t> (format.bitsPerSample / 8) * format.channels != blockAlign)
        return kSampleMalformed;

    // The data must hold at least one frame and no partial frame: 12 bytes with a block of 6 give
    // 2 frames. A size below 2^32 divided by at least 2 fits the 32-bit frame count.
    if (data.size < blockAlign || data.size % blockAlign != 0)
        return kSampleMalformed;

    format.frames = static_cast<std::uint32_t> (data.size / blockAlign);
    format.dataOffset = data.dataOffset;
    return kSampleOk;
}

SampleResult readFormatChunks (std::span<const std::uint8_t> bytes, WavFormat& format)
{
    if (bytes.size() < kMinimumFileSize || !hasTag (bytes.data(), "RIFF") ||
        !hasTag (bytes.data() + 8, "WAVE"))
        return kSampleMalformed;

    Chunk fmt;
    Chunk data;

    // Both chunks must be found and in bounds before the format is judged, so a file without a
    // data chunk is malformed even when its format is unsupported.
    if (findChunk (bytes, "fmt ", fmt) != kSampleOk || findChunk (bytes, "data", data) != kSampleOk)
        return kSampleMalformed;

    if (fmt.size < kFmtMinimumSize)
        return kSampleMalformed;

    // Offsets within the fmt body; bytes 8..11, the byte rate, are not read.
    const std::uint8_t* f = bytes.data() + fmt.dataOffset;
    const auto audioFormat = readU16 (f);
    format.channels = readU16 (f + 2);
    format.sampleRate = readU32 (f + 4);
    format.blockAlign = readU16 (f + 12);
    format.bitsPerSample = readU16 (f + 14);

    if (!isSupportedFormat (audioFormat, format.channels, format.bitsPerSample, format.sampleRate))
        return kSampleUnsupported;

    return checkDataLayout (data, format);
}

float clampToUnit (float value)
{
    return std::clamp (value, -1.0f, 1.0f);
}

float readPcm16 (const std::uint8_t* p)
{
    // Dividing by 32768 maps -32768 to exactly -1 and 32767 to just under 1.
    return clampToUnit (static_cast<float> (static_cast<std::int16_t> (readU16 (p))) / 32768.0f);
}

float readPcm24 (const std::uint8_t* p)
{
    // Shift the three bytes into the top of a 32-bit word and back down to sign-extend.
    const auto raw = static_cast<std::uint32_t> (p[0]) << 8 |
                     static_cast<std::uint32_t> (p[1]) << 16 |
                     static_cast<std::uint32_t> (p[2]) << 24;
    // Bytes 00 00 80 give raw 0x80000000 and value -8388608, which is -1. Bytes FF FF 7F give
    // 8388607.
    const auto value = static_cast<std::int32_t> (raw) >> 8;
    return clampToUnit (static_cast<float> (value) / 8388608.0f);
}

// Guards decodeWavData against a format that readWavFormat did not make for these bytes.
bool fitsBytes (std::span<const std::uint8_t> bytes, const WavFormat& format)
{
    const bool layoutValid = (format.bitsPerSample == 16 || format.bitsPerSample == 24) &&
                             (format.channels == 1 || format.channels == 2) &&
                             format.blockAlign == format.bitsPerSample / 8 * format.channels &&
                             format.sampleRate != 0;
    const std::uint64_t dataSize = static_cast<std::uint64_t> (format.frames) * format.blockAlign;
    // dataOffset is compared with the size before the subtraction, so the subtraction cannot wrap.
    return layoutValid && format.frames > 0 && format.dataOffset <= bytes.size() &&
           dataSize <= bytes.size() - format.dataOffset;
}
} // namespace

SampleResult readWavFormat (std::span<const std::uint8_t> bytes, WavFormat& format)
{
    format = {};
    const auto result = readFormatChunks (bytes, format);

    // readFormatChunks may set some fields, such as channels, before it finds that the format is
    // unsupported.
    if (result != kSampleOk)
        format = {};

    return result;
}

SampleResult decodeWavData (std::span<const std::uint8_t> bytes, const WavFormat& format,
                            SampleData& out)
{
    if (!fitsBytes (bytes, format))
        return kSampleMalformed;

    const std::size_t bytesPerSample = format.bitsPerSample / 8;
    const auto read = bytesPerSample == 3 ? readPcm24 : readPcm16;

    out.sampleRate = format.sampleRate;
    out.frames = format.frames;
    out.channels = static_cast<std::uint8_t> (format.channels);
    out.left.resize (format.frames);
    out.right.resize (format.frames);

    const std::uint8_t* frame = bytes.data() + format.dataOffset;
    // For mono, both lists read the same bytes, which gives the identical lists of a mono sample.
    // For stereo, the right sample follows the left one within each frame.
    const std::size_t secondChannel = format.channels == 2 ? bytesPerSample : 0;

    for (std::uint32_t i = 0; i < format.frames; ++i, frame += format.blockAlign)
    {
        out.left[i] = read (frame);
        out.right[i] = read (frame + secondChannel);
    }

    return kSampleOk;
}

SampleResult decodeWav (std::span<const std::uint8_t> bytes, SampleData& out)
{
    // Emptied here because decodeWavData leaves `out` untouched when it refuses, and a
    // readWavFormat failure returns before decodeWavData runs.
    out = SampleData{};

    WavFormat format;
    const auto result = readWavFormat (bytes, format);

    if (result != kSampleOk)
        return result;

    return decodeWavData (bytes, format, out);
}
} // namespace quor
