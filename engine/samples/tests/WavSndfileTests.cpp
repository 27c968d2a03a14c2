// Compares the decoder with libsndfile, used here only as a reference reader: files written by
// libsndfile in every accepted format, and hand-built files with extra chunks, must decode to
// the same rate, channel count, frame count and values as libsndfile reads them.

#include "WavTestFiles.h"
#include "quor/WavDecoder.h"
#include "quor/testing/FileBytes.h"
#include "quor/testing/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstring>

namespace quor
{
namespace
{
using namespace quor::test;

struct Reference
{
    // Left at 0 when libsndfile cannot open the bytes, which makes the frame assertion fail.
    int sampleRate = 0;
    int channels = 0;
    sf_count_t frames = 0;
    std::vector<float> interleaved;
};

// libsndfile's virtual I/O over bytes in memory.
struct MemoryFile
{
    // A reference to the caller's bytes, which must outlive every libsndfile call that uses this
    // object.
    const Bytes& bytes;
    sf_count_t position = 0;
};

sf_count_t memLength (void* user)
{
    return static_cast<sf_count_t> (static_cast<MemoryFile*> (user)->bytes.size());
}

// SEEK_SET and SEEK_CUR are handled; any other whence counts from the end. Clamping keeps position
// within 0 to size, so memRead's remaining count is never negative.
sf_count_t memSeek (sf_count_t offset, int whence, void* user)
{
    auto* f = static_cast<MemoryFile*> (user);
    const auto size = static_cast<sf_count_t> (f->bytes.size());
    const sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? f->position : size;
    f->position = std::clamp<sf_count_t> (base + offset, 0, size);
    return f->position;
}

// Copies at most the bytes left after position and returns 0 at the end.
sf_count_t memRead (void* ptr, sf_count_t count, void* user)
{
    auto* f = static_cast<MemoryFile*> (user);
    const auto size = static_cast<sf_count_t> (f->bytes.size());
    const auto n = std::min (count, size - f->position);
    std::memcpy (ptr, f->bytes.data() + f->position, static_cast<std::size_t> (n));
    f->position += n;
    return n;
}

// The bytes are only read, so writes store nothing and report 0 bytes.
sf_count_t memWrite (const void*, sf_count_t, void*)
{
    return 0;
}

sf_count_t memTell (void* user)
{
    return static_cast<MemoryFile*> (user)->position;
}

Reference readWithSndfile (const Bytes& bytes)
{
    SF_VIRTUAL_IO io{ memLength, memSeek, memRead, memWrite, memTell };
    MemoryFile file{ bytes };
    // Zeroed because libsndfile fills SF_INFO itself when opening for reading.
    SF_INFO info{};
    SNDFILE* sf = sf_open_virtual (&io, SFM_READ, &info, &file);

    if (sf == nullptr)
        return {};

    Reference ref{ info.samplerate, info.channels, info.frames, {} };
    // frames × channels floats, interleaved.
    ref.interleaved.resize (static_cast<std::size_t> (info.frames * info.channels));
    sf_readf_float (sf, ref.interleaved.data(), info.frames);
    sf_close (sf);
    return ref;
}

// Compares the decoder's rate, channels, frames and values with libsndfile's reading of the same
// bytes. Values must match exactly.
void expectSameAsReference (const Bytes& bytes)
{
    const auto ref = readWithSndfile (bytes);
    ASSERT_GT (ref.frames, 0) << "libsndfile could not read the file";

    SampleData out;
    ASSERT_EQ (decodeWav (bytes, out), kSampleOk);
    EXPECT_EQ (out.sampleRate, static_cast<std::uint32_t> (ref.sampleRate));
    EXPECT_EQ (out.channels, ref.channels);
    ASSERT_EQ (out.frames, static_cast<std::uint32_t> (ref.frames));

    const auto channels = static_cast<std::size_t> (ref.channels);
    int mismatches = 0;

    for (std::size_t i = 0; i < out.frames; ++i)
    {
        const float left = ref.interleaved[i * channels];
        // For mono, channels is 1, so left and right both compare against the single value at
        // index i.
        const float right = ref.interleaved[i * channels + channels - 1];
        // Mismatches are counted instead of asserted per value, so a bad file gives one failure
        // rather than thousands.
        mismatches += (out.left[i] == left && out.right[i] == right) ? 0 : 1;
    }

    EXPECT_EQ (mismatches, 0);
}

// Deterministic full-range content: extremes first, then a scrambled sweep.
std::vector<int> testSignal (std::size_t count)
{
    // The extremes come first so that even short signals include the minimum, maximum, zero and
    // ±1.
    std::vector<int> v{ std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), 0, -1,
                        1 };
    // The fixed seed and xorshift steps of 13, 17 and 5 give the same sequence on every run.
    std::uint32_t x = 0x12345678u;

    while (v.size() < count)
    {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        v.push_back (static_cast<int> (x));
    }

    // Trims the five fixed values when count is smaller. For example, one mono frame keeps only
    // the minimum.
    v.resize (count);
    return v;
}

// Writes through libsndfile into a temporary file and reads the bytes back. It returns empty bytes
// if libsndfile cannot open the file for writing.
Bytes writeWithSndfile (int format, int channels, int sampleRate, int frames)
{
    const quor::testing::TemporaryFolder folder;
    const auto path = folder / "written.wav";
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | format;
    SNDFILE* sf = sf_open (path.c_str(), SFM_WRITE, &info);

    if (sf == nullptr)
        return {};

    const auto signal = testSignal (static_cast<std::size_t> (frames * channels));
    // The ints span the full 32-bit range, and libsndfile reduces them to the file's 16 or 24
    // bits.
    sf_writef_int (sf, signal.data(), frames);
    sf_close (sf);

    const auto bytes = quor::testing::readFileBytes (path);
    return Bytes (bytes.begin(), bytes.end());
}

TEST (WavVersusSndfile, FilesWrittenByLibsndfile)
{
    // 2 formats × 2 channel counts × 6 rates × 3 lengths give 72 files. A 24-bit mono file with 1
    // or 3 frames has an odd data size of 3 or 9 bytes.
    for (const int format : { SF_FORMAT_PCM_16, SF_FORMAT_PCM_24 })
        for (const int channels : { 1, 2 })
            for (const int rate : { 8000, 22050, 44100, 48000, 96000, 192000 })
                for (const int frames : { 1, 3, 4097 })
                {
                    // The format constant is printed in hex and the stream is switched back to
                    // decimal for the numbers after it.
                    SCOPED_TRACE (::testing::Message()
                                  << "format " << std::hex << format << std::dec << ", " << channels
                                  << " ch, " << rate << " Hz, " << frames << " frames");
                    const auto bytes = writeWithSndfile (format, channels, rate, frames);
                    ASSERT_FALSE (bytes.empty());
                    expectSameAsReference (bytes);
                }
}

TEST (WavVersusSndfile, HandBuiltLayouts)
{
    FmtFields stereo24;
    stereo24.channels = 2;
    stereo24.bitsPerSample = 24;
    stereo24.sampleRate = 44100;
    // Six 24-bit values form three stereo frames.
    const auto data24 = dataChunk (pcmBytes (24, { -8388608, 8388607, 1, -1, 4194304, -2 }));
    FmtFields mono16;
    // An 18-byte fmt chunk, for the decoder to skip the two bytes past the basic fields.
    mono16.chunkSize = 18;
    const auto data16 = dataChunk (pcmBytes (16, { -32768, 32767, 0, 12345, -12345 }));
    // Nine bytes is odd, so the chunk carries a pad byte that both readers must skip.
    const WavChunk oddList{ "LIST", Bytes (9, 'x') };
    const WavChunk junk{ "JUNK", Bytes (30, 0) };

    const std::pair<const char*, Bytes> cases[] = {
        { "odd LIST before fmt", riffFile ({ oddList, fmtChunk (stereo24), data24 }) },
        { "JUNK before fmt, LIST after data",
          riffFile ({ junk, fmtChunk (stereo24), data24, oddList }) },
        { "odd-sized mono data with cbSize", riffFile ({ fmtChunk (mono16), data16 }) },
        { "LIST between fmt and data", riffFile ({ fmtChunk (mono16), oddList, data16 }) },
    };

    for (const auto& [name, bytes] : cases)
    {
        SCOPED_TRACE (name);
        expectSameAsReference (bytes);
    }
}
} // namespace
} // namespace quor
