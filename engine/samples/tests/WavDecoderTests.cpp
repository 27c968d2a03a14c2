// The WAV decoding table: what the decoder accepts (16- and 24-bit PCM, mono and stereo, any
// non-zero rate, extra chunks anywhere) and what it refuses, with the code for each refusal.

#include "WavTestFiles.h"
#include "quor/WavDecoder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quor
{
namespace
{
using namespace quor::test;

// ---- accepted files: exact values -----------------------------------------------------------

struct AcceptedCase
{
    // Names the case in test output and, with non-alphanumerics replaced, in the test name.
    const char* name;
    std::uint16_t channels;
    std::uint16_t bits;
    std::uint32_t sampleRate;
    // Raw integer samples interleaved L, R, L, R for stereo; pcmWav packs them at `bits` per
    // sample.
    std::vector<std::int32_t> interleaved;
    // The expected floats. A mono case lists the same values for left and right, since the decoder
    // fills both.
    std::vector<float> left;
    std::vector<float> right;
};

// Expected values are the sample divided by 2^(bits-1): 32,768 for 16-bit and 8,388,608 for
// 24-bit. So -16384 gives -0.5, and 32767 gives just under 1.
const AcceptedCase kAcceptedCases[] = {
    { "mono 16-bit",
      1,
      16,
      48000,
      { -32768, -16384, 0, 1, 16384, 32767 },
      { -1.0f, -0.5f, 0.0f, 1.0f / 32768, 0.5f, 32767.0f / 32768 },
      { -1.0f, -0.5f, 0.0f, 1.0f / 32768, 0.5f, 32767.0f / 32768 } },
    { "stereo 16-bit",
      2,
      16,
      44100,
      { -32768, 32767, 8192, -8192, -1, 0 },
      { -1.0f, 0.25f, -1.0f / 32768 },
      { 32767.0f / 32768, -0.25f, 0.0f } },
    { "mono 24-bit",
      1,
      24,
      96000,
      { -8388608, -4194304, -256, 0, 0x10000, 8388607 },
      { -1.0f, -0.5f, -256.0f / 8388608, 0.0f, 0x10000 / 8388608.0f, 8388607.0f / 8388608 },
      { -1.0f, -0.5f, -256.0f / 8388608, 0.0f, 0x10000 / 8388608.0f, 8388607.0f / 8388608 } },
    { "stereo 24-bit",
      2,
      24,
      22050,
      { 8388607, -8388608, 2097152, -1 },
      { 8388607.0f / 8388608, 0.25f },
      { -1.0f, -1.0f / 8388608 } },
    { "mono 16-bit at 8 kHz, one frame",
      1,
      16,
      8000,
      { 1234 },
      { 1234.0f / 32768 },
      { 1234.0f / 32768 } },
    { "stereo 24-bit at 192 kHz, one frame",
      2,
      24,
      192000,
      { -1, 1 },
      { -1.0f / 8388608 },
      { 1.0f / 8388608 } },
};

// Lets googletest print a case by its name instead of dumping the struct's bytes.
void PrintTo (const AcceptedCase& c, std::ostream* os)
{
    *os << c.name;
}

class WavAccepted : public ::testing::TestWithParam<AcceptedCase>
{
};

TEST_P (WavAccepted, DecodesExactValues)
{
    const auto& c = GetParam();
    SampleData out;

    // pcmWav builds the whole file from the case, so each row tests the decoder against a known
    // header.
    ASSERT_EQ (decodeWav (pcmWav (c.channels, c.sampleRate, c.bits, c.interleaved), out),
               kSampleOk);
    EXPECT_EQ (out.sampleRate, c.sampleRate);
    EXPECT_EQ (out.channels, c.channels);
    // The frame count is checked against the expected list length, not against a separate field.
    EXPECT_EQ (out.frames, c.left.size());
    EXPECT_EQ (out.left, c.left);
    EXPECT_EQ (out.right, c.right);
}

// Test names may hold only letters, digits and underscores, so the generator turns "mono 16-bit"
// into "mono_16_bit". The unsigned char cast keeps isalnum defined for any char value.
INSTANTIATE_TEST_SUITE_P (Table, WavAccepted, ::testing::ValuesIn (kAcceptedCases),
                          [] (const auto& info)
                          {
                              std::string n = info.param.name;
                              for (auto& ch : n)
                                  if (!std::isalnum (static_cast<unsigned char> (ch)))
                                      ch = '_';
                              return n;
                          });

// ---- accepted layouts: where the chunks sit --------------------------------------------------

const std::vector<std::int32_t> kTwoStereoFrames = { 1000, -1000, 2000, -2000 };

// Changes only the channel count from FmtFields' defaults; the layouts below encode their data as
// 16-bit.
FmtFields stereo16()
{
    FmtFields f;
    f.channels = 2;
    return f;
}

struct LayoutCase
{
    const char* name;
    Bytes file;
};

// Every layout carries the same two stereo frames, so one expectation in the test fits all cases.
std::vector<LayoutCase> layoutCases()
{
    const auto data = dataChunk (pcmBytes (16, kTwoStereoFrames));
    const auto fmt = fmtChunk (stereo16());
    auto fmt18 = stereo16();
    // A chunk size of 18 means the decoder must skip the two bytes past the 16 it reads.
    fmt18.chunkSize = 18;
    auto fmt40 = stereo16();
    fmt40.chunkSize = 40;
    // Seven bytes is odd, so the chunk is followed by a pad byte that the decoder must step over.
    const WavChunk oddList{ "LIST", Bytes (7, 'x') };
    const WavChunk evenJunk{ "JUNK", Bytes (28, 0) };

    return {
        { "odd chunk before fmt is skipped with its pad byte", riffFile ({ oddList, fmt, data }) },
        { "odd chunk between fmt and data", riffFile ({ fmt, oddList, data }) },
        { "data before fmt", riffFile ({ data, fmt }) },
        { "chunks after data", riffFile ({ evenJunk, fmt, data, oddList }) },
        { "fmt with cbSize (18 bytes)", riffFile ({ fmtChunk (fmt18), data }) },
        { "fmt of 40 bytes", riffFile ({ fmtChunk (fmt40), data }) },
        { "empty chunk before fmt", riffFile ({ WavChunk{ "fact", {} }, fmt, data }) },
    };
}

TEST (WavLayouts, ChunksAreFoundWhereverTheyAre)
{
    for (const auto& c : layoutCases())
    {
        SCOPED_TRACE (c.name);
        SampleData out;
        ASSERT_EQ (decodeWav (c.file, out), kSampleOk);
        EXPECT_EQ (out.frames, 2u);
        EXPECT_EQ (out.left, (std::vector<float>{ 1000.0f / 32768, 2000.0f / 32768 }));
        EXPECT_EQ (out.right, (std::vector<float>{ -1000.0f / 32768, -2000.0f / 32768 }));
    }
}

TEST (WavLayouts, OddDataChunkAtTheEndNeedsNoPadByte)
{
    FmtFields f;
    f.bitsPerSample = 24;
    // One 24-bit sample makes a 3-byte data chunk. Without padding, the file ends right after it;
    // 4194304 / 8388608 = 0.5.
    auto data = dataChunk (pcmBytes (24, { 4194304 }));
    data.padOddSize = false;
    SampleData out;

    ASSERT_EQ (decodeWav (riffFile ({ fmtChunk (f), data }), out), kSampleOk);
    EXPECT_EQ (out.left, std::vector<float>{ 0.5f });
}

// ---- refused files ----------------------------------------------------------------------------

struct RefusedCase
{
    const char* name;
    Bytes file;
    SampleResult code;
};

// The default data is four 16-bit samples, 8 bytes, which fits whole blocks for both mono and
// stereo 16-bit.
Bytes withFmt (const FmtFields& f, Bytes data = pcmBytes (16, { 1, 2, 3, 4 }))
{
    return riffFile ({ fmtChunk (f), dataChunk (std::move (data)) });
}

// The block alignment is left at the FmtFields default; cases that need a wrong one set it
// afterwards.
FmtFields fmtWith (std::uint16_t audioFormat, std::uint16_t channels, std::uint16_t bits,
                   std::uint32_t rate = 48000)
{
    FmtFields f;
    f.audioFormat = audioFormat;
    f.channels = channels;
    f.bitsPerSample = bits;
    f.sampleRate = rate;
    return f;
}

Bytes truncated (Bytes file, std::size_t size)
{
    file.resize (size);
    return file;
}

// Overwrites 4 bytes at `at`. Offset 0 is the RIFF id and offset 8 is the form type.
Bytes retagged (Bytes file, std::size_t at, const char* tag)
{
    std::copy (tag, tag + 4, file.begin() + static_cast<std::ptrdiff_t> (at));
    return file;
}

std::vector<RefusedCase> refusedCases()
{
    const auto good = monoWav16 (8);
    const auto fmt = fmtChunk ({});
    const auto data = dataChunk (pcmBytes (16, { 1, 2, 3, 4 }));
    auto blockAlign3 = fmtWith (1, 1, 16);
    // Mono 16-bit needs 2 bytes per block, so 3 disagrees.
    blockAlign3.blockAlign = 3;
    auto blockAlign0 = fmtWith (1, 1, 16);
    blockAlign0.blockAlign = 0;
    auto shortFmt = FmtFields{};
    // A declared fmt size of 14 is below the 16 bytes the format fields need.
    shortFmt.chunkSize = 14;

    auto oversizedData = data;
    // The chunk declares 9 bytes but only 8 follow.
    oversizedData.declaredSize = 9; // one byte past the end
    auto wrappingData = data;
    wrappingData.declaredSize = 0xFFFFFFF0u; // wraps 32-bit sums of offset + 8 + size
    auto wrappingJunk = WavChunk{ "JUNK", Bytes (8, 0) };
    // Sizes near 4 GiB in a chunk before fmt must be refused while the decoder searches for the
    // chunks, not only in the data chunk.
    wrappingJunk.declaredSize = 0xFFFFFFF8u;
    auto maxJunk = WavChunk{ "JUNK", Bytes (8, 0) };
    maxJunk.declaredSize = 0xFFFFFFFFu;
    auto missingPad = WavChunk{ "LIST", Bytes (7, 'x') };
    missingPad.padOddSize = false; // the next header then starts one byte early

    // The table pairs each bad file with its refusal code, grouped into malformed and unsupported.
    return {
        // 2: malformed or empty
        { "empty", {}, kSampleMalformed },
        { "43 bytes", truncated (good, 43), kSampleMalformed },
        { "RIFX instead of RIFF", retagged (good, 0, "RIFX"), kSampleMalformed },
        { "AVI instead of WAVE", retagged (good, 8, "AVI "), kSampleMalformed },
        { "no fmt chunk", riffFile ({ WavChunk{ "JUNK", Bytes (16, 0) }, data }),
          kSampleMalformed },
        { "no data chunk", riffFile ({ fmt, WavChunk{ "JUNK", Bytes (16, 0) } }),
          kSampleMalformed },
        { "44-byte header with an empty data chunk", riffFile ({ fmt, dataChunk ({}) }),
          kSampleMalformed },
        { "fmt shorter than 16 bytes", withFmt (shortFmt), kSampleMalformed },
        { "block align disagrees with bits and channels", withFmt (blockAlign3), kSampleMalformed },
        { "block align 0", withFmt (blockAlign0), kSampleMalformed },
        { "data shorter than one block", withFmt (fmtWith (1, 2, 24), Bytes (5, 0)),
          kSampleMalformed },
        { "data not a whole number of blocks", withFmt (fmtWith (1, 2, 16), Bytes (10, 0)),
          kSampleMalformed },
        { "data chunk one byte past the end", riffFile ({ fmt, oversizedData }), kSampleMalformed },
        { "data size near 4 GiB", riffFile ({ fmt, wrappingData }), kSampleMalformed },
        { "chunk size near 4 GiB before fmt", riffFile ({ wrappingJunk, fmt, data }),
          kSampleMalformed },
        { "chunk size 0xFFFFFFFF before fmt", riffFile ({ maxJunk, fmt, data }), kSampleMalformed },
        { "file cut inside the data", truncated (monoWav16 (100), 100), kSampleMalformed },
        { "odd chunk without its pad byte", riffFile ({ missingPad, fmt, data }),
          kSampleMalformed },
        // 3: unsupported format
        { "32-bit float", withFmt (fmtWith (3, 1, 32), Bytes (8, 0)), kSampleUnsupported },
        { "extensible", withFmt (fmtWith (0xFFFE, 2, 16)), kSampleUnsupported },
        { "8-bit PCM", withFmt (fmtWith (1, 1, 8), Bytes (4, 0)), kSampleUnsupported },
        { "32-bit PCM", withFmt (fmtWith (1, 1, 32), Bytes (8, 0)), kSampleUnsupported },
        { "three channels", withFmt (fmtWith (1, 3, 16), Bytes (12, 0)), kSampleUnsupported },
        { "no channels", withFmt (fmtWith (1, 0, 16)), kSampleUnsupported },
        { "sample rate 0", withFmt (fmtWith (1, 1, 16, 0)), kSampleUnsupported },
        { "A-law", withFmt (fmtWith (6, 1, 8), Bytes (4, 0)), kSampleUnsupported },
    };
}

TEST (WavRefused, EachBadFileGetsItsCodeAndLeavesOutputEmpty)
{
    for (const auto& c : refusedCases())
    {
        SCOPED_TRACE (c.name);
        // The output starts non-empty, so the checks below prove a refusal resets it rather than
        // leaving it as it was.
        SampleData out{ 44100, 3, 2, { 0.1f, 0.2f, 0.3f }, { 0.1f, 0.2f, 0.3f } };

        EXPECT_EQ (decodeWav (c.file, out), c.code);
        EXPECT_EQ (out.sampleRate, 0u);
        EXPECT_EQ (out.frames, 0u);
        EXPECT_EQ (out.channels, 0u);
        EXPECT_TRUE (out.left.empty());
        EXPECT_TRUE (out.right.empty());

        WavFormat format;
        // readWavFormat must refuse each file with the same code as decodeWav and leave the frame
        // count at 0.
        EXPECT_EQ (readWavFormat (c.file, format), c.code);
        EXPECT_EQ (format.frames, 0u);
    }
}

// A size near 4 GiB must be refused from the bounds alone: give the decoder only the bytes of
// the header, in a buffer of exactly that size, so any read past it is caught by the sanitizers.
TEST (WavRefused, HugeChunkSizesNeverReadPastTheBytes)
{
    for (const std::uint32_t size :
         { 0xFFFFFFFFu, 0xFFFFFFF8u, 0xFFFFFFF4u, 0xFFFFFFE4u, 0x80000000u })
    {
        SCOPED_TRACE (size);
        auto data = dataChunk (pcmBytes (16, { 1, 2, 3, 4, 5, 6, 7, 8 }));
        data.declaredSize = size;
        const auto file = riffFile ({ fmtChunk ({}), data });
        // An exact-sized heap array is used because the vector's capacity can exceed its size,
        // which would hide an over-read from the address sanitizer.
        const auto exact = std::make_unique<std::uint8_t[]> (file.size());
        std::copy (file.begin(), file.end(), exact.get());
        SampleData out;

        // The decoder receives only the pointer and the length, never the vector.
        EXPECT_EQ (decodeWav ({ exact.get(), file.size() }, out), kSampleMalformed);
    }
}

TEST (WavDecodeData, RefusesAFormatThatDoesNotFitTheBytes)
{
    const auto file = monoWav16 (10);
    WavFormat format;
    ASSERT_EQ (readWavFormat (file, format), kSampleOk);
    EXPECT_EQ (format.frames, 10u);
    EXPECT_EQ (format.dataOffset, 44u);

    SampleData out;
    auto tooMany = format;
    tooMany.frames = 11;
    // Eleven 16-bit frames need 22 bytes from offset 44, which runs past the file's 64 bytes.
    EXPECT_EQ (decodeWavData (file, tooMany, out), kSampleMalformed);
    auto pastEnd = format;
    // An offset one past the end of the bytes must be refused before any read.
    pastEnd.dataOffset = file.size() + 1;
    EXPECT_EQ (decodeWavData (file, pastEnd, out), kSampleMalformed);
    EXPECT_TRUE (out.left.empty());
}
} // namespace
} // namespace quor
