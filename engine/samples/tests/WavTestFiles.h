/*
 * Builds RIFF/WAVE byte images in memory, all little-endian. putU16, putU32 and putTag append raw
 * fields. fmtChunk and dataChunk produce WavChunk values, and riffFile lays those chunks out after
 * a 12-byte header, then patches the total size in afterwards. WavChunk's declaredSize and
 * padOddSize, together with FmtFields' blockAlign and chunkSize, let a test write headers that
 * disagree with the bytes that follow. pcmWav and monoWav16 chain these steps for the common
 * well-formed case.
 */
#pragma once

// Builds WAV bytes for the decoder and pool tests: well-formed files and deliberately broken ones.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quor::test
{
using Bytes = std::vector<std::uint8_t>;

inline void putU16 (Bytes& out, std::uint16_t v)
{
    // The low byte goes first, so 0x1234 appends 0x34 and then 0x12.
    out.push_back (static_cast<std::uint8_t> (v & 0xFF));
    out.push_back (static_cast<std::uint8_t> (v >> 8));
}

inline void putU32 (Bytes& out, std::uint32_t v)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back (static_cast<std::uint8_t> ((v >> shift) & 0xFF));
}

inline void putTag (Bytes& out, const std::string& tag)
{
    out.insert (out.end(), tag.begin(), tag.end());
}

struct WavChunk
{
    WavChunk (std::string chunkId, Bytes chunkBody)
        : id (std::move (chunkId))
        , body (std::move (chunkBody))
    {
    }

    std::string id;
    Bytes body;
    // When set, riffFile writes this value in place of body.size(), but it still writes every body
    // byte.
    std::optional<std::uint32_t> declaredSize; // a lying size field
    // Clearing this drops the pad byte after an odd-length body, so the next chunk starts on an
    // odd offset.
    bool padOddSize = true;
};

struct FmtFields
{
    std::uint16_t audioFormat = 1;
    std::uint16_t channels = 1;
    std::uint32_t sampleRate = 48000;
    std::uint16_t bitsPerSample = 16;
    std::optional<std::uint16_t> blockAlign; // default: bits / 8 * channels
    std::size_t chunkSize = 16;              // 18 and 40 carry extension bytes
};

inline WavChunk fmtChunk (const FmtFields& f)
{
    Bytes body;
    // With 24 bits and 2 channels the default is 24 / 8 * 2 = 6. Integer division turns 12-bit
    // samples into 1 byte per channel.
    const auto align =
        f.blockAlign.value_or (static_cast<std::uint16_t> (f.bitsPerSample / 8 * f.channels));
    putU16 (body, f.audioFormat);
    putU16 (body, f.channels);
    putU32 (body, f.sampleRate);
    // The byte rate is computed in 32 bits, for example 48000 * 6 = 288000.
    putU32 (body, f.sampleRate * align);
    putU16 (body, align);
    putU16 (body, f.bitsPerSample);
    // Zero-fills up to chunkSize. A chunkSize below 16 cuts off fields that were just written.
    body.resize (f.chunkSize, 0);
    return { "fmt ", body };
}

// Interleaved integer samples as little-endian PCM of 8, 16, 24 or 32 bits.
inline Bytes pcmBytes (int bits, const std::vector<std::int32_t>& samples)
{
    Bytes out;

    for (const auto s : samples)
        for (int b = 0; b < bits / 8; ++b)
            out.push_back (
                static_cast<std::uint8_t> ((static_cast<std::uint32_t> (s) >> (8 * b)) & 0xFF));

    return out;
}

inline WavChunk dataChunk (Bytes body)
{
    return { "data", std::move (body) };
}

inline Bytes riffFile (const std::vector<WavChunk>& chunks, const std::string& form = "WAVE")
{
    Bytes out;
    putTag (out, "RIFF");
    putU32 (out, 0); // patched below
    putTag (out, form);

    for (const auto& c : chunks)
    {
        putTag (out, c.id);
        putU32 (out, c.declaredSize.value_or (static_cast<std::uint32_t> (c.body.size())));
        out.insert (out.end(), c.body.begin(), c.body.end());

        // The pad byte keeps chunks on even offsets and is not counted in the chunk's size field
        // written above.
        if (c.padOddSize && c.body.size() % 2 == 1)
            out.push_back (0);
    }

    // The RIFF size leaves out the "RIFF" tag and the size field itself, but it counts the form
    // tag and any pad bytes.
    const auto riffSize = static_cast<std::uint32_t> (out.size() - 8);
    for (int i = 0; i < 4; ++i)
        out[4 + i] = static_cast<std::uint8_t> ((riffSize >> (8 * i)) & 0xFF);

    return out;
}

// A plain PCM file: "fmt " then "data".
inline Bytes pcmWav (std::uint16_t channels, std::uint32_t sampleRate, std::uint16_t bits,
                     const std::vector<std::int32_t>& interleaved)
{
    FmtFields f;
    f.channels = channels;
    f.sampleRate = sampleRate;
    f.bitsPerSample = bits;
    return riffFile ({ fmtChunk (f), dataChunk (pcmBytes (bits, interleaved)) });
}

// A mono 16-bit file of `frames` frames, all at `value`.
inline Bytes monoWav16 (std::uint32_t frames, std::int16_t value = 8192)
{
    // The int16 widens to int32, and pcmBytes keeps its low two bytes, so negative values come out
    // in two's complement.
    return pcmWav (1, 48000, 16, std::vector<std::int32_t> (frames, value));
}
} // namespace quor::test
