// Offline renders of the built-in voices from the engine's own notes: every pool and every role
// design sounds while its notes play, never produces NaN or infinity, falls silent once its
// release has run out, and gives the same samples on every run and for every block size.

#include "EngineTestSupport.h"
#include "VoiceTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace quor::test
{
namespace
{
constexpr double kRate = 48000.0;
constexpr std::uint64_t kPlayFor = 96000; // two seconds of notes, then the track is muted

// A role of 0 means the machine number is used instead, and tweak, when set, is applied after the
// role or machine.
struct VoiceCase
{
    const char* name;
    int machine; // used when role is 0
    int role;
    std::function<void (TrackParams&)> tweak;
};

// Built once and shared by every use.
const std::vector<VoiceCase>& voiceCases()
{
    static const std::vector<VoiceCase> cases{
        { "OSC-1 SIN", 1, 0, [] (TrackParams& p) { p[param::Sound1] = 0; } },
        { "OSC-1 TRI panned left", 1, 0,
          [] (TrackParams& p)
          {
              p[param::Sound1] = 1;
              p[param::Sound2] = -100;
          } },
        { "OSC-1 SAW", 1, 0, [] (TrackParams& p) { p[param::Sound1] = 2; } },
        { "OSC-1 SQR bright", 1, 0,
          [] (TrackParams& p)
          {
              p[param::Sound1] = 3;
              p[param::Tone] = 100;
          } },
        { "TECHNO KICK", 0, 1, {} },
        { "DEEP KICK", 0, 2, {} },
        { "TECHNO BASS", 0, 4, {} },
        { "DUB CHORD", 0, 6, {} },
        { "ATMOSPHERE", 0, 8, {} },
        { "DRONE", 0, 9, {} },
        { "FM-2OP plain", 2, 0,
          [] (TrackParams& p)
          {
              p[param::Sound1] = 3;
              p[param::Sound4] = 24;
              p[param::Sound2] = 100;
          } },
        { "FM PERC", 0, 3, {} },
        { "FM BASS", 0, 5, {} },
        { "BELL PLUCK", 0, 7, {} },
        { "NOISE white", 3, 0, [] (TrackParams& p) { p[param::Sound1] = 0; } },
        { "NOISE pink driven", 3, 0,
          [] (TrackParams& p)
          {
              p[param::Sound1] = 1;
              p[param::Sound4] = 24;
          } },
        { "NOISE brown", 3, 0, [] (TrackParams& p) { p[param::Sound1] = 2; } },
        { "CLOSED HAT", 0, 11, {} },
        { "OPEN HAT", 0, 12, {} },
        { "NOISE PERC", 0, 13, {} },
        { "INDUSTRIAL TICK", 0, 14, {} },
        { "TEXTURE HIT", 0, 15, {} },
        { "SAMPLE", 4, 0, {} },
        { "SAMPLE pitched up, short", 4, 0,
          [] (TrackParams& p)
          {
              p[param::Sound4] = 24;
              p[param::Sound1] = 30;
              p[param::Sound2] = 20;
          } },
        { "TEXTURE SAMPLE", 0, 10, {} },
    };
    return cases;
}

std::unique_ptr<Engine> engineFor (const VoiceCase& c)
{
    auto engine = makeEngine();
    if (c.role != 0)
        EXPECT_TRUE (engine->setTrackRoleMachine (0, c.role));
    else
        EXPECT_TRUE (engine->setTrackSoundMachine (0, c.machine));
    // This checks the resulting machine, so a role that chooses SAMPLE also gets a 48000-frame
    // test sample.
    if (engine->state.tracks[0].soundMachine == SoundMachineId::Sample)
    {
        EXPECT_EQ (engine->assignLoadedSampleToTrack (0, makeTestSample (48000)), kSampleOk);
    }
    // All tracks but 0 are muted, so only the case's voice sounds.
    for (int t = 1; t < kTrackCount; ++t)
        engine->state.tracks[static_cast<std::size_t> (t)].muted = 1;
    // The tweak runs after the role, so it overrides the role's parameters.
    if (c.tweak)
        c.tweak (engine->state.tracks[0].params);
    engine->applyControlEvent ({ event::Play, 0, 0.0f });
    return engine;
}

// The longest a voice can sound: the highest start level (0.85) decaying to the silence
// threshold, at the track's DECAY; NOISE snaps last at most 30 ms.
std::uint64_t releaseBound (const TrackParams& p)
{
    // DECAY is clamped to 1..5000 ms with a floor of 30 ms; at DECAY 250 the bound is 0.25 × ln
    // 8500 × 48000 + 1 ≈ 108,574 samples.
    const double decaySeconds = std::max (std::clamp (p[param::Decay], 1, 5000) / 1000.0, 0.03);
    return static_cast<std::uint64_t> (decaySeconds * std::log (0.85 / 0.0001) * kRate) + 1;
}

// Largest absolute sample on either channel in [from, to), cut off at the end of the rendering.
float peak (const AudioRendering& a, std::uint64_t from, std::uint64_t to)
{
    float most = 0.0f;
    for (auto i = from; i < std::min<std::uint64_t> (to, a.left.size()); ++i)
        most = std::max ({ most, std::abs (a.left[i]), std::abs (a.right[i]) });
    return most;
}

TEST (VoiceRender, EveryPoolSoundsWhilePlayingStaysFiniteAndFallsSilentAfterItsRelease)
{
    for (const auto& c : voiceCases())
    {
        SCOPED_TRACE (c.name);
        auto engine = engineFor (c);
        const auto bound = releaseBound (engine->state.tracks[0].params);
        // The extra 24000 samples, half a second, leave room to check that the silence holds.
        const std::uint64_t total = kPlayFor + bound + 24000;
        // The callback runs at each block start, so the mute takes effect at the first 512-sample
        // block from kPlayFor onward.
        const auto audio = renderAudio (
            *engine, total, kRate, [] { return 512u; },
            [&] (std::uint64_t start)
            {
                if (start >= kPlayFor)
                    engine->state.tracks[0].muted = 1;
            });

        ASSERT_FALSE (audio.noteStarts.empty());
        for (const auto start : audio.noteStarts)
            ASSERT_GT (peak (audio, start, start + 2048), 1e-3f) << "silent note at " << start;

        std::uint64_t lastSound = 0;
        for (std::uint64_t i = 0; i < total; ++i)
        {
            ASSERT_TRUE (std::isfinite (audio.left[i]) && std::isfinite (audio.right[i])) << i;
            // No sample goes past full scale on either channel.
            ASSERT_LE (std::abs (audio.left[i]), 1.0f);
            ASSERT_LE (std::abs (audio.right[i]), 1.0f);
            if (audio.left[i] != 0.0f || audio.right[i] != 0.0f)
                lastSound = i;
        }
        const auto lastNote = audio.noteStarts.back();
        // Sound stops no later than the release bound after the last note.
        EXPECT_LE (lastSound, lastNote + bound);
        EXPECT_LT (lastSound + 12000, total); // and the rendering went on in silence
        // Every voice has been freed, not just gone quiet.
        EXPECT_EQ (totalActiveVoices (*engine), 0);
    }
}

std::unique_ptr<Engine> busyVoicedEngine()
{
    // A fresh engine with the busy voiced pattern, already playing.
    auto engine = makeEngine();
    configureVoicedBusyPattern (*engine);
    engine->applyControlEvent ({ event::Play, 0, 0.0f });
    return engine;
}

TEST (VoiceRender, TheSameNotesGiveTheSameSamplesOnEveryRunAndEveryBlockSize)
{
    // Six seconds of audio, with at least 500 note starts to compare.
    const std::uint64_t total = 48000 * 6;
    auto referenceEngine = busyVoicedEngine();
    const auto reference = renderAudio (*referenceEngine, total, kRate, [] { return 512u; });
    ASSERT_GT (peak (reference, 0, total), 0.05f);
    ASSERT_GT (reference.noteStarts.size(), 500u);

    // The shared pointer lets every copy of the lambda draw from one generator; seed 11 makes the
    // random block sizes the same on every run.
    auto rng = std::make_shared<std::mt19937> (11);
    const std::vector<std::pair<const char*, std::function<unsigned()>>> sizes{
        { "512 again", [] { return 512u; } },
        { "64", [] { return 64u; } },
        { "4096", [] { return 4096u; } },
        { "random 1..2048",
          [rng] { return std::uniform_int_distribution<unsigned> (1, 2048) (*rng); } },
    };
    for (const auto& [name, next] : sizes)
    {
        SCOPED_TRACE (name);
        auto engine = busyVoicedEngine();
        const auto audio = renderAudio (*engine, total, kRate, next);
        // The comparison is bit for bit, so the block size may change no sample at all.
        EXPECT_EQ (audio.left, reference.left);
        EXPECT_EQ (audio.right, reference.right);
    }
}

TEST (VoiceRender, StopSilencesEveryPool)
{
    auto engine = busyVoicedEngine();
    // After one second every pool has at least one voice.
    renderAudio (*engine, 48000, kRate, [] { return 480u; });
    ASSERT_GT (engine->renderBank.osc1ActiveVoiceCount(), 0);
    ASSERT_GT (engine->renderBank.fmActiveVoiceCount(), 0);
    ASSERT_GT (engine->renderBank.noiseActiveVoiceCount(), 0);
    ASSERT_GT (engine->renderBank.sampleActiveVoiceCount(), 0);
    // Stop frees every voice at once, and the following 4800 samples are all zero.
    engine->applyControlEvent ({ event::Stop, 0, 0.0f });
    EXPECT_EQ (totalActiveVoices (*engine), 0);

    const auto stopped = renderAudio (*engine, 4800, kRate, [] { return 480u; });
    EXPECT_EQ (peak (stopped, 0, 4800), 0.0f);
}

TEST (VoiceRender, WithoutOutputBuffersNoVoiceEverStarts)
{
    auto engine = busyVoicedEngine();
    // Notes are still produced, but with no outputs no voice starts.
    const auto notes = renderFixed (*engine, 48000 * 2, kRate, 512);
    ASSERT_FALSE (notes.notes.empty());
    EXPECT_EQ (totalActiveVoices (*engine), 0);

    // One channel missing counts as no outputs, too.
    std::vector<float> left (512);
    float* oneChannel[] = { left.data(), nullptr };
    const AudioProcessContext ctx{ kRate, 512, 0 };
    // 200 blocks of 512 samples, about 2.1 seconds.
    for (int block = 0; block < 200; ++block)
        engine->process (ctx, oneChannel, 512);
    EXPECT_EQ (totalActiveVoices (*engine), 0);
    EXPECT_TRUE (std::all_of (left.begin(), left.end(), [] (float x) { return x == 0.0f; }));
}
} // namespace
} // namespace quor::test
