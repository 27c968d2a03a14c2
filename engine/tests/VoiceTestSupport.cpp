/*
 * Renders the engine offline into stereo buffers one block at a time, builds a synthetic stereo
 * sample, counts the voices active across the four voice banks, and sets up a busy pattern whose
 * tracks each carry a role and a sound machine. renderAudio preallocates the whole render and has
 * the engine write each block straight into its slice. It also turns each block's note-on offsets
 * into absolute sample positions. configureVoicedBusyPattern builds on configureBusyPattern and
 * assigns the test samples that makeTestSample produces.
 */
#include "VoiceTestSupport.h"

#include "EngineTestSupport.h"
#include "quor/Roles.h"

#include <algorithm>
#include <cmath>

namespace quor::test
{
AudioRendering renderAudio (Engine& engine, std::uint64_t totalSamples, double sampleRate,
                            const std::function<unsigned()>& nextBlockSize,
                            const std::function<void (std::uint64_t)>& beforeBlock)
{
    AudioRendering result;
    result.left.assign (totalSamples, 0.0f);
    result.right.assign (totalSamples, 0.0f);
    const AudioProcessContext ctx{ sampleRate, 0, 0 };
    std::uint64_t done = 0;
    while (done < totalSamples)
    {
        // Each block is clamped to what is left, so the last block can be shorter than
        // nextBlockSize asks for: 1000 samples in blocks of 256 render as 256, 256, 256 and 232.
        // nextBlockSize is called once per block.
        const auto n =
            static_cast<unsigned> (std::min<std::uint64_t> (nextBlockSize(), totalSamples - done));
        if (beforeBlock)
            beforeBlock (done);
        // The output pointers are offset by `done`, so the engine writes this block in place and
        // no copy is needed afterwards.
        float* outputs[] = { result.left.data() + done, result.right.data() + done };
        engine.process (ctx, outputs, n);
        // Note-on offsets are relative to the block start, so adding `done` makes them absolute.
        for (const auto& on : engine.output.noteOns)
            result.noteStarts.push_back (done + on.offset);
        done += n;
    }
    return result;
}

std::shared_ptr<const SampleData> makeTestSample (std::uint32_t frames, std::uint32_t rate)
{
    auto data = std::make_shared<SampleData>();
    data->sampleRate = rate;
    data->frames = frames;
    data->channels = 2;
    for (std::uint32_t i = 0; i < frames; ++i)
    {
        // t is the frame's time in seconds.
        const double t = static_cast<double> (i) / rate;
        data->left.push_back (
            static_cast<float> (0.9 * std::sin (2 * M_PI * 220 * t) * std::exp (-3.0 * t)));
        data->right.push_back (static_cast<float> (0.8 * (std::fmod (t * 110.0, 1.0) * 2 - 1)));
    }
    return data;
}

int totalActiveVoices (const Engine& engine)
{
    const auto& bank = engine.renderBank;
    return bank.osc1ActiveVoiceCount() + bank.fmActiveVoiceCount() + bank.noiseActiveVoiceCount() +
           bank.sampleActiveVoiceCount();
}
void configureVoicedBusyPattern (Engine& engine)
{
    configureBusyPattern (engine);
    engine.state.tracks[15].muted = 0;
    // A zero role leaves the track without a role design, and its sound machine becomes 1 + t % 4,
    // so tracks 7 and 11 both get machine 4.
    const int roles[kTrackCount] = { 1, 3, 11, 10, 4, 5, 12, 0, 6, 7, 13, 0, 8, 14, 9, 15 };
    for (int t = 0; t < kTrackCount; ++t)
    {
        auto& track = engine.state.tracks[static_cast<std::size_t> (t)];
        const int role = roles[t];
        track.role = static_cast<RoleMachineId> (role);
        track.soundMachine = role != 0 ? static_cast<SoundMachineId> (findRole (role)->soundMachine)
                                       : static_cast<SoundMachineId> (1 + t % 4);
        track.params[param::Decay] = 400;
        if (track.soundMachine != SoundMachineId::Sample)
            continue;
        track.params[param::Sound2] = 100; // LENGTH: the whole sample
        // Each SAMPLE track gets a different length, 1000 frames more per track index: track 0
        // gets 6000 frames and track 3 gets 9000, at the default 48000 rate.
        const auto sample = makeTestSample (6000 + 1000u * static_cast<std::uint32_t> (t));
        engine.assignLoadedSampleToTrack (static_cast<std::uint8_t> (t), sample);
    }
}
} // namespace quor::test
