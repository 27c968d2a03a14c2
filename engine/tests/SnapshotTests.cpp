// The engine snapshot and its triple-buffer hand-over (single-threaded behaviour).

#include "EngineTestSupport.h"
#include "quor/Roles.h"
#include "quor/Variations.h"

#include <gtest/gtest.h>

namespace quor::test
{
namespace
{
// A fresh engine's snapshot shows stopped transport, 120 BPM, master 80 and the EUCLID generator
// page with its four-hit preview.
TEST (Snapshot, FreshEngineShowsItsDefaults)
{
    auto engine = makeEngine();
    const auto s = engine->buildSnapshot();
    EXPECT_EQ (s.playing, 0);
    EXPECT_EQ (s.tempo, 120.0);
    EXPECT_EQ (s.master, 80);
    EXPECT_EQ (s.machineIndex, 2); // Generator
    EXPECT_EQ (s.panel.variationLabel, "A");
    EXPECT_EQ (s.panel.pageNumber, 1);
    EXPECT_EQ (s.panel.generator.pageName, "EUCLID");
    EXPECT_EQ (s.panel.generator.entries[2].shortLabel, "ROT");
    EXPECT_EQ (s.panel.generator.entries[6].usesTrackParam, 1);
    EXPECT_EQ (s.panel.generator.entries[6].value, 100);
    // Track hues step by 211 degrees modulo 360: track 2 gets 422 - 360 = 62.
    EXPECT_EQ (s.tracks[0].hue, 0u);
    EXPECT_EQ (s.tracks[1].hue, 211u);
    EXPECT_EQ (s.tracks[2].hue, 62u);
    EXPECT_EQ (s.tracks[3].pulses, 4);
    EXPECT_EQ (s.tracks[3].steps, 16);
    EXPECT_EQ (s.tracks[5].params[9].optionLabel, "MAJ");
    EXPECT_EQ (s.tracks[5].soundParams[0].label, "WAVE");
    EXPECT_EQ (s.tracks[5].soundParams[0].optionLabel, "SIN");
    EXPECT_EQ (s.tracks[5].destination.track, 5);
    // The EUCLID preview: hits 0, 4, 8, 12.
    for (int j = 0; j < 16; ++j)
        EXPECT_EQ (s.panel.steps[static_cast<std::size_t> (j)].on, j % 4 == 0 ? 1 : 0);
}

// With a STEP track on its second page, the panel shows that page. A step without its own velocity
// shows the track's VEL.
TEST (Snapshot, StepTrackShowsItsPagesAndEffectiveValues)
{
    auto engine = makeEngine();
    setMachine (*engine, 0, SequencerMachineKind::Step);
    auto& t = engine->state.tracks[0];
    t.active().pageCount = 2;
    // Step 17 is index 1 on page 2 (16 + 1), which is why panel step 1 and page-mask bit 1 are
    // set.
    setStep (t, 17, StepState{ 1, 1, 70, 0, 100, 1, 30, 0, 100, 0, 1 });
    t.params[param::Vel] = 90;
    t.active().activePage = 1;
    // This copies page 2 into the live page, and the panel's steps are read from there.
    loadActivePageIntoLive (t);
    const auto s = engine->buildSnapshot();
    EXPECT_EQ (s.panel.pageCount, 2);
    EXPECT_EQ (s.panel.activePage, 1);
    EXPECT_EQ (s.panel.pageNumber, 2);
    EXPECT_EQ (s.panel.steps[1].on, 1);
    EXPECT_EQ (s.panel.steps[1].pitch, 70);
    EXPECT_EQ (s.panel.steps[1].gate, 30);
    EXPECT_EQ (s.panel.steps[1].velocity, 90); // no override: the track's VEL
    EXPECT_EQ (s.panel.pageMasks[1], 1u << 1);
    EXPECT_EQ (s.tracks[0].isStep, 1);
    EXPECT_EQ (s.tracks[0].pageOnMask, 1u << 1);
    EXPECT_EQ (s.tracks[0].pageFirstStep, 16);
    EXPECT_EQ (s.tracks[0].contentMask, 0); // A is not marked used yet
}

// Selecting stored variation 1 takes the panel off live. usedMask 0b11 marks variations A and B as
// used, and the generator variation shows every step off at pitch 60.
TEST (Snapshot, StoredGeneratorVariationShowsDefaultSteps)
{
    auto engine = makeEngine();
    setSelectedVariationIndex (engine->state.tracks[0], 1);
    const auto s = engine->buildSnapshot();
    EXPECT_EQ (s.panel.live, 0);
    EXPECT_EQ (s.panel.selectedVariation, 1);
    EXPECT_EQ (s.tracks[0].usedMask, 0b11);
    for (const auto& view : s.panel.steps)
    {
        EXPECT_EQ (view.on, 0);
        EXPECT_EQ (view.pitch, 60);
    }
}

TEST (Snapshot, VoiceFieldsOfARoleTrack)
{
    auto engine = makeEngine();
    engine->setTrackRoleMachine (0, 12); // OPEN HAT: PERC, 3rd of 5 entries
    const auto s = engine->buildSnapshot();
    EXPECT_EQ (s.panel.voiceName, "OPEN HAT");
    EXPECT_EQ (s.panel.familyName, "PERC");
    EXPECT_EQ (s.panel.styleName, "DUB TECHNO");
    EXPECT_EQ (s.panel.roleDescription, "Airy noise hat with a longer decaying tail");
    // The family's entry count goes in the upper 16 bits and the 1-based position in the lower
    // bits: the 3rd of 5 gives (5 << 16) + 3.
    EXPECT_EQ (s.panel.familyPosition, (5 << 16) + 3);
    EXPECT_EQ (s.panel.patternTemplateName, "OFFBEAT STAB");
    EXPECT_EQ (s.panel.voiceSoundIndex, 2);
    EXPECT_EQ (s.tracks[0].soundParams[0].label, "COLOR");
    EXPECT_EQ (s.tracks[0].soundParams[0].optionLabel, "WHITE");
}

// At 48 kHz and 120 BPM a step lasts 6000 samples, so 24010 samples fire steps 0 to 4 and leave
// the counter on 5. One beat is 24000 samples, so the beat position is 24010 / 24000.
TEST (Snapshot, PlayheadAndFiringFollowTheTransport)
{
    auto engine = makeEngine();
    engine->play();
    engine->process ({ 48000, 0, 0 }, nullptr, 6000 * 4 + 10);
    const auto s = engine->buildSnapshot();
    EXPECT_EQ (s.playing, 1);
    EXPECT_EQ (s.panel.stepCounter, 5);
    EXPECT_EQ (s.panel.firingStep, 4);
    EXPECT_EQ (s.panel.steps[5].isPlayhead, 1);
    EXPECT_EQ (s.panel.steps[4].isFiring, 1);
    EXPECT_EQ (s.tracks[0].firing, 1);
    EXPECT_NEAR (s.beatPosition, 24010.0 / 24000.0, 1e-9);
}

// Two writes between reads collapse to the newer value. With nothing new, read repeats the last
// value.
TEST (TripleBuffer, ReaderSeesTheNewestAndRepeatsWithoutNewData)
{
    TripleBuffer<int> buffer;
    EXPECT_EQ (buffer.read(), 0);
    buffer.write (1);
    buffer.write (2); // two publications between reads
    EXPECT_TRUE (buffer.hasNewData());
    EXPECT_EQ (buffer.read(), 2);
    EXPECT_FALSE (buffer.hasNewData());
    EXPECT_EQ (buffer.read(), 2);
    buffer.write (3);
    EXPECT_EQ (buffer.read(), 3);
}

// publishSnapshot builds the snapshot and writes it into the buffer, so the reader sees the
// selected track.
TEST (TripleBuffer, EnginePublishesIntoTheBuffer)
{
    auto engine = makeEngine();
    TripleBufferSnapshot buffer;
    engine->selectTrack (7);
    engine->publishSnapshot (buffer);
    EXPECT_EQ (buffer.read().selectedTrack, 7);
    EXPECT_EQ (buffer.read().tracks[7].selected, 1);
}
} // namespace
} // namespace quor::test
