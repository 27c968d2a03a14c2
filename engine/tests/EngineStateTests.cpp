// Defaults of the engine state and the parameter descriptor tables.

#include "quor/EngineParams.h"
#include "quor/EngineState.h"
#include "quor/Pitch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace quor
{
namespace
{
// A default-constructed state must start at tempo 120, swing 0 and master 80, and every track must
// start as a Generator-machine track on the Euclid generator with the Osc1 sound, routed to
// "Internal" with its own index as the destination track.
TEST (EngineState, FreshStateStartsAtTheDefaultTempoSwingMasterAndTracks)
{
    const EngineState state;
    EXPECT_EQ (state.tempo, 120);
    EXPECT_EQ (state.swing, 0);
    EXPECT_EQ (state.master, 80);
    for (int t = 0; t < kTrackCount; ++t)
    {
        SCOPED_TRACE (t);
        const auto& track = state.tracks[static_cast<std::size_t> (t)];
        EXPECT_EQ (track.machine, SequencerMachineKind::Generator);
        EXPECT_EQ (track.generator, GeneratorId::Euclid);
        EXPECT_EQ (track.soundMachine, SoundMachineId::Osc1);
        EXPECT_EQ (track.role, 0);
        EXPECT_EQ (track.pendingVariation, 255);
        EXPECT_EQ (std::string (track.destination.name.data()), "Internal");
        EXPECT_EQ (track.destination.track, t);
        // Every track starts from the one shared kDefaultGeneratorParams table.
        EXPECT_EQ (track.generatorParams, kDefaultGeneratorParams);
        // Each variation slot starts unused, with one page and a zero first generator value.
        for (const auto& v : track.variations)
        {
            EXPECT_EQ (v.machine, SequencerMachineKind::Generator);
            EXPECT_EQ (v.pageCount, 1);
            EXPECT_EQ (v.used, 0);
            EXPECT_EQ (v.generatorParams[0][0], 0);
        }
    }
}

TEST (EngineState, TrackParamDefaultsMatchTheDescriptors)
{
    const TrackParams params;
    // Every short id below kTrackParamCount must have a descriptor that reports the same id
    // through paramId() and whose default equals what a fresh TrackParams holds. A missing
    // descriptor fails the assertion and ends the whole test.
    for (ParamId id = 0; id < kTrackParamCount; ++id)
    {
        SCOPED_TRACE (int (id));
        const auto* d = findParamDescriptor (id);
        ASSERT_NE (d, nullptr);
        EXPECT_EQ (d->paramId(), id);
        EXPECT_EQ (params[id], d->defaultValue);
    }
}

TEST (EngineParams, DescriptorLookupCoversPagesAndGlobals)
{
    struct Case
    {
        ParamId id;
        std::uint32_t fullId;
        const char* label;
        int min, max, def;
    };
    // In these cases the full id's low byte equals the short id, and the digit above it is 0 for
    // ids 0 to 15, 1 for ids 16 to 19 and 2 for ids 20 to 22 (TEMPO, SWING, MASTER).
    const Case cases[] = {
        { 0, 0x000, "STEPS", 1, 64, 16 },   { 3, 0x003, "DIV", 0, 6, 4 },
        { 9, 0x009, "SCALE", 0, 20, 1 },    { 15, 0x00F, "TONE", 0, 100, 50 },
        { 16, 0x110, "WAVE", 0, 3, 0 },     { 18, 0x112, "DECAY", 1, 5000, 250 },
        { 19, 0x113, "TRANS", -24, 24, 0 }, { 20, 0x214, "TEMPO", 30, 300, 120 },
        { 21, 0x215, "SWING", 0, 75, 0 },   { 22, 0x216, "MASTER", 0, 100, 80 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const auto* d = findParamDescriptor (c.id);
        ASSERT_NE (d, nullptr);
        EXPECT_EQ (d->id, c.fullId);
        EXPECT_EQ (d->label, c.label);
        EXPECT_EQ (d->min, c.min);
        EXPECT_EQ (d->max, c.max);
        EXPECT_EQ (d->defaultValue, c.def);
    }
    // 22 is the highest id that has a descriptor.
    EXPECT_EQ (findParamDescriptor (23), nullptr);
    EXPECT_EQ (findParamDescriptor (255), nullptr);
}

TEST (EngineParams, OptionListsHaveTheirLabels)
{
    const auto* scale = findParamDescriptor (param::Scale);
    // 21 options cover the SCALE range 0 to 20, so index 21 is past the end, as index -1 is for
    // DIV.
    EXPECT_EQ (scale->optionCount, 21);
    EXPECT_EQ (scale->optionLabel (0), "CHRM");
    EXPECT_EQ (scale->optionLabel (19), "WH OCT");
    EXPECT_EQ (scale->optionLabel (21), std::nullopt);
    for (int i = 0; i < kScaleCount; ++i)
        EXPECT_EQ (scale->options[static_cast<std::size_t> (i)],
                   kScaleCatalogue[static_cast<std::size_t> (i)].shortName);

    const auto* div = findParamDescriptor (param::Div);
    EXPECT_EQ (div->optionCount, 7);
    // Option 4 is the DIV default, so the default division reads "1/16".
    EXPECT_EQ (div->optionLabel (4), "1/16");
    EXPECT_EQ (div->optionLabel (-1), std::nullopt);
    EXPECT_TRUE (isOptionListDisplay (div->display));
}

// Passing a sound machine swaps rows 16 to 19 for machine-specific descriptors. Osc1's rows keep
// the plain labels, an unknown machine value such as 9 falls back to the plain rows, and a page-A
// id such as 4 keeps its row for any machine.
TEST (EngineParams, SoundMachineRowsReplaceThePageBRow)
{
    struct Case
    {
        SoundMachineId machine;
        ParamId id;
        const char* label;
        int min, max, def;
    };
    const Case cases[] = {
        { SoundMachineId::Fm2Op, 19, "FEED", 0, 24, 0 },
        { SoundMachineId::Fm2Op, 16, "RATIO", 0, 3, 1 },
        { SoundMachineId::Fm2Op, 18, "DECAY", 1, 5000, 350 },
        { SoundMachineId::Osc1, 19, "TRANS", -24, 24, 0 },
        { SoundMachineId::Osc1, 16, "WAVE", 0, 3, 0 },
        { SoundMachineId::Noise, 16, "COLOR", 0, 2, 0 },
        { SoundMachineId::Sample, 17, "LENGTH", 0, 100, 100 },
        { SoundMachineId (9), 19, "TRANS", -24, 24, 0 },  // unknown machine: page-B row
        { SoundMachineId::Fm2Op, 4, "VEL", 1, 127, 100 }, // page-A ids are unaffected
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const auto* d = findParamDescriptor (c.id, c.machine);
        ASSERT_NE (d, nullptr);
        EXPECT_EQ (d->label, c.label);
        EXPECT_EQ (d->min, c.min);
        EXPECT_EQ (d->max, c.max);
        EXPECT_EQ (d->defaultValue, c.def);
    }
}

TEST (EngineState, StateCopiesAsPlainBytes)
{
    EngineState a;
    a.tracks[3].params[param::Vel] = 77;
    a.tracks[3].livePage[5].on = 1;
    EngineState b;
    // The state is copied byte for byte and must read back the changed values. The void* cast
    // stops compilers warning about memcpy on a class type, and the test holds only while the
    // state stays usable after such a copy.
    std::memcpy (static_cast<void*> (&b), &a, sizeof (EngineState));
    EXPECT_EQ (b.tracks[3].params[param::Vel], 77);
    EXPECT_EQ (b.tracks[3].livePage[5].on, 1);
}
} // namespace
} // namespace quor
