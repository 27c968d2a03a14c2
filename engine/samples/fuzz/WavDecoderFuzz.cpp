// libFuzzer target for the WAV decoder and the pool's loadWav path. Beyond the sanitizers'
// checks it aborts when a result breaks what callers rely on: a success always yields valid
// sample data, a failure always leaves the output empty and the pool unchanged.

#include "quor/SamplePool.h"
#include "quor/WavDecoder.h"

#include <cstdlib>

namespace
{
void require (bool condition)
{
    if (!condition)
        std::abort();
}

void checkDecode (std::span<const std::uint8_t> bytes)
{
    quor::SampleData out;
    const auto result = quor::decodeWav (bytes, out);
    require (result <= quor::kSampleUnsupported);

    if (result == quor::kSampleOk)
        require (quor::checkSampleData (out) == quor::kSampleOk &&
                 (out.channels == 1 || out.channels == 2) && out.frames <= bytes.size() / 2);
    else
        require (out.frames == 0 && out.sampleRate == 0 && out.channels == 0 && out.left.empty() &&
                 out.right.empty());
}

void checkPool (std::span<const std::uint8_t> bytes)
{
    static quor::SamplePool pool;
    const auto usedBefore = pool.usedFrames();
    const auto generationBefore = pool.generation (1);
    const auto result = pool.loadWav (1, bytes);

    if (result == quor::kSampleOk)
        require (pool.isLoaded (1) && pool.usedFrames() == pool.sample (1)->frames);
    else
        require (pool.usedFrames() == usedBefore && pool.generation (1) == generationBefore);

    require (pool.usedFrames() <= quor::SamplePool::maxFrames());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes (data, size);
    checkDecode (bytes);
    checkPool (bytes);
    return 0;
}
