// Replays the fuzzer's checked-in corpus in the normal (and sanitizer) test runs. Each file's
// name starts with the result it must give: "ok-", "malformed-" or "unsupported-"; files the
// fuzzer finds later are added by hand with such a name.
//
// KAVRA_REGENERATE_GOLDEN=1 rewrites the generated seed files below before checking.

#include "WavTestFiles.h"
#include "quor/WavDecoder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace quor
{
namespace
{
using namespace quor::test;
namespace fs = std::filesystem;

// The corpus folder comes from a build-time macro; the first test may write into it and both tests
// read from it.
const fs::path kCorpus = QUOR_WAV_CORPUS_DIR;

// Returns count values centred on zero in steps of `step`. For example, count 8 and step 100 give
// -400, -300, … 300, since i - count / 2 runs from -4 to 3.
std::vector<std::int32_t> ramp (int count, std::int32_t step)
{
    std::vector<std::int32_t> v;
    for (int i = 0; i < count; ++i)
        v.push_back ((i - count / 2) * step);
    return v;
}

// Name-to-bytes pairs. The first test compares them with the checked-in files, and the second
// decodes them with every other corpus file.
std::vector<std::pair<std::string, Bytes>> seedFiles()
{
    FmtFields stereo24;
    stereo24.channels = 2;
    stereo24.bitsPerSample = 24;
    FmtFields float32;
    float32.audioFormat = 3;
    float32.bitsPerSample = 32;
    FmtFields extensible;
    extensible.audioFormat = 0xFFFE;
    extensible.chunkSize = 40;
    auto lyingData = dataChunk (pcmBytes (16, ramp (8, 100)));
    // The chunk declares 0xFFFFFFF0 bytes but carries only 16.
    lyingData.declaredSize = 0xFFFFFFF0u;

    return {
        { "ok-mono16.wav", pcmWav (1, 48000, 16, ramp (32, 2000)) },
        { "ok-stereo16.wav", pcmWav (2, 44100, 16, ramp (32, 2000)) },
        { "ok-mono24.wav", pcmWav (1, 96000, 24, ramp (24, 600000)) },
        { "ok-stereo24-chunks.wav",
          riffFile ({ WavChunk{ "LIST", Bytes (11, 'i') }, fmtChunk (stereo24),
                      dataChunk (pcmBytes (24, ramp (16, 500000))),
                      WavChunk{ "cue ", Bytes (4, 0) } }) },
        { "ok-data-before-fmt.wav",
          riffFile ({ dataChunk (pcmBytes (16, ramp (8, 3000))), fmtChunk ({}) }) },
        { "malformed-empty-data.wav", riffFile ({ fmtChunk ({}), dataChunk ({}) }) },
        { "malformed-huge-chunk.wav", riffFile ({ fmtChunk ({}), lyingData }) },
        { "unsupported-float32.wav", riffFile ({ fmtChunk (float32), dataChunk (Bytes (16, 0)) }) },
        { "unsupported-extensible.wav",
          riffFile ({ fmtChunk (extensible), dataChunk (pcmBytes (16, ramp (8, 100))) }) },
    };
}

void writeFile (const fs::path& path, const Bytes& bytes)
{
    // Truncating makes a rewritten file hold exactly the generated bytes, even if the old file was
    // longer.
    std::ofstream out (path, std::ios::binary | std::ios::trunc);
    out.write (reinterpret_cast<const char*> (bytes.data()),
               static_cast<std::streamsize> (bytes.size()));
}

Bytes readFile (const fs::path& path)
{
    std::ifstream in (path, std::ios::binary);
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}

// Any name not starting with "ok-" or "unsupported-" expects malformed, including names without a
// known prefix.
SampleResult expectedFromName (const std::string& name)
{
    if (name.starts_with ("ok-"))
        return kSampleOk;
    if (name.starts_with ("unsupported-"))
        return kSampleUnsupported;
    return kSampleMalformed;
}

TEST (WavCorpus, SeedFilesMatchTheirGenerator)
{
    const char* regenerate = std::getenv ("KAVRA_REGENERATE_GOLDEN");
    // Only the exact value "1" rewrites. Other values, or no variable at all, just compare.
    const bool rewrite = regenerate != nullptr && std::string (regenerate) == "1";

    for (const auto& [name, bytes] : seedFiles())
    {
        SCOPED_TRACE (name);
        if (rewrite)
            writeFile (kCorpus / name, bytes);
        // After a rewrite this comparison holds by construction; without one, it catches seed
        // files that drifted from seedFiles().
        EXPECT_EQ (readFile (kCorpus / name), bytes);
    }
}

TEST (WavCorpus, EveryFileGivesTheResultItsNameSays)
{
    int files = 0;

    // Every file in the folder is decoded, not only the seeds, so files added by hand are covered
    // too.
    for (const auto& entry : fs::directory_iterator (kCorpus))
    {
        const auto name = entry.path().filename().string();
        SCOPED_TRACE (name);
        SampleData out;
        EXPECT_EQ (decodeWav (readFile (entry.path()), out), expectedFromName (name));
        ++files;
    }

    // Only a lower bound on the file count; the first test checks that each seed file is actually
    // present.
    EXPECT_GE (files, static_cast<int> (seedFiles().size()));
}
} // namespace
} // namespace quor
