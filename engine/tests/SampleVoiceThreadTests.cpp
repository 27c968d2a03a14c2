// The message thread replaces the samples that SAMPLE voices are playing while the audio thread
// renders: voices of a replaced sample are reset before they read again, so nothing reads freed
// or shorter data. Run under the address and thread sanitizers to turn any overlap into a
// failure.

#include "EngineTestSupport.h"
#include "VoiceTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace quor::test
{
namespace
{
SampleData constantSample (std::uint32_t frames, float value)
{
    return { 44100, frames, 1, std::vector<float> (frames, value),
             std::vector<float> (frames, -value) };
}

TEST (SampleVoiceThreads, ReplacingPlayingSamplesNeverReadsStaleData)
{
    auto engine = makeEngine();
    for (int t = 0; t < kTrackCount; ++t)
        engine->state.tracks[static_cast<std::size_t> (t)].muted = 1;
    for (std::uint8_t t = 0; t < 4; ++t)
    {
        ASSERT_TRUE (engine->setTrackSoundMachine (t, 4));
        auto& track = engine->state.tracks[t];
        track.muted = 0;
        setMachine (*engine, t, SequencerMachineKind::Euclid);
        track.params[param::Pulses] = 16; // a note on every step
        track.params[param::Div] = 6;
        track.params[param::Sound2] = 100; // LENGTH
        track.params[param::Decay] = 5000;
        ASSERT_EQ (engine->assignLoadedSampleToTrack (t, makeTestSample (40000)), kSampleOk);
    }
    engine->applyControlEvent ({ event::Play, 0, 0.0f });

    std::atomic<bool> done{ false };
    std::atomic<int> replacements{ 0 };
    std::thread messageThread (
        [&]
        {
            auto& pool = engine->renderBank.samplePool();
            for (std::uint32_t i = 0; !done.load(); ++i)
            {
                const auto slot = static_cast<std::uint8_t> (1 + i % 4);
                // Ever shorter and longer samples, so a stale position would run off the end.
                const std::uint32_t frames = 50 + (i * 7919u) % 30000;
                const float value = 0.1f + 0.1f * static_cast<float> (i % 8);
                const auto result = i % 2 == 0
                                        ? pool.load (slot, constantSample (frames, value))
                                        : pool.assign (slot, std::make_shared<const SampleData> (
                                                                 constantSample (frames, value)));
                EXPECT_EQ (result, kSampleOk);
                replacements.fetch_add (1);
            }
        });

    std::vector<float> left (256), right (256);
    float* outputs[] = { left.data(), right.data() };
    const AudioProcessContext ctx{ 48000.0, 256, 0 };
    int mostVoices = 0;
    bool finite = true;
    for (int block = 0; block < 4000 || replacements.load() < 200; ++block)
    {
        engine->process (ctx, outputs, 256);
        mostVoices = std::max (mostVoices, engine->renderBank.sampleActiveVoiceCount());
        for (unsigned i = 0; i < 256; ++i)
            finite = finite && std::isfinite (left[i]) && std::abs (left[i]) <= 1.0f &&
                     std::isfinite (right[i]) && std::abs (right[i]) <= 1.0f;
    }
    done = true;
    messageThread.join();

    EXPECT_TRUE (finite);
    EXPECT_GT (mostVoices, 4);
    EXPECT_GE (replacements.load(), 200);
}
} // namespace
} // namespace quor::test
