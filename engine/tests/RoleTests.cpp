// Roles, styles and pattern templates: table values and how they apply to a track.

#include "EngineTestSupport.h"
#include "quor/Roles.h"
#include "quor/Variations.h"

#include <gtest/gtest.h>

#include <set>

namespace quor::test
{
namespace
{
// Checks the role tables against each other: pinned row counts, eight defaults and eight macros
// per role, each role's own default style and template passing the allow-checks, and every default
// resolving on that role's sound machine.
TEST (RoleTables, RowsAreConsistent)
{
    // The row counts are pinned, so adding or removing a pair in either table means updating these
    // numbers along with the data.
    EXPECT_EQ (kRoleStylePairs.size(), 95u);
    EXPECT_EQ (kRolePatternTemplatePairs.size(), 47u);
    for (const auto& role : kRoleMachineDescriptors)
    {
        // SCOPED_TRACE adds the role name to every failure inside the loop, so the failing row can
        // be identified.
        SCOPED_TRACE (role.name);
        EXPECT_EQ (role.defaultCount, 8);
        EXPECT_EQ (role.macroCount, 8);
        // Every role's own default style and template are allowed with it.
        EXPECT_TRUE (isAllowedRoleStyle (role.id, role.defaultStyle));
        EXPECT_TRUE (isAllowedRolePatternTemplate (role.id, role.defaultPatternTemplate));
        // A null descriptor here means the default names a parameter the role's own sound machine
        // does not expose.
        for (const auto& pair : role.defaults)
            EXPECT_NE (roleParamDescriptor (role.soundMachine, static_cast<ParamId> (pair.param)),
                       nullptr);
    }
    // The set gets one element per distinct (role, value) pair. Finding 95 elements, the same as
    // the table size, shows the style table repeats no pair.
    std::set<std::pair<int, int>> unique;
    for (const auto& p : kRoleStylePairs)
        unique.insert ({ p.role, p.value });
    EXPECT_EQ (unique.size(), 95u);
}

// Spot-checks rows by index and lookups by id, so this test depends on the table order as well as
// the contents.
TEST (RoleTables, SelectedRowsHaveTheirValues)
{
    const auto& deepKick = kRoleMachineDescriptors[1];
    EXPECT_EQ (deepKick.name, "DEEP KICK");
    EXPECT_EQ (deepKick.family, 1);
    EXPECT_EQ (deepKick.defaultPatternTemplate, 3);
    EXPECT_EQ (deepKick.macros[0].label, "DEPTH");
    EXPECT_EQ (deepKick.macros[0].target, 19);
    const auto& tick = kRoleMachineDescriptors[13];
    EXPECT_EQ (tick.name, "INDUSTRIAL TICK");
    EXPECT_EQ (tick.soundMachine, 3);
    EXPECT_EQ (tick.genre, "Industrial techno / IDM");
    EXPECT_EQ (tick.macros[7].label, "EDGE");
    // The pointers from findStyle and findPatternTemplate are dereferenced without a check, so ids
    // 8 and 13 must exist.
    EXPECT_EQ (findStyle (8)->name, "ELECTRONICA / IDM");
    EXPECT_EQ (findPatternTemplate (13)->name, "CLOSED 16THS");
    EXPECT_EQ (voiceFamilyName (13), "AMBIENCE");
    EXPECT_EQ (voiceFamilyName (0), "");
}

// Each case holds a role, a style, a parameter id, a fallback and the result expected from
// roleStyleDefaultValue. Where the pair overrides the parameter, the override wins over the
// fallback. Example: role 1 with style 1 gives VEL 118 instead of 124.
TEST (RoleStyles, StyleOverridesReplaceTheRoleDefaults)
{
    struct Case
    {
        int role, style, id, fallback, expected;
    };
    // Cases whose expected value equals the fallback, such as {1, 4, Vel, 124, 124}, cannot tell
    // an override of the same value from no override. One case uses the raw id 17, and one uses
    // style 0.
    const Case cases[] = {
        { 1, 1, param::Vel, 124, 118 },    { 1, 1, param::Decay, 260, 210 },
        { 1, 5, param::Sound4, -17, -18 }, { 1, 4, param::Vel, 124, 124 },
        { 3, 4, param::Tone, 72, 72 },     { 7, 8, 17, 54, 100 },
        { 14, 8, param::Sound1, 0, 0 },    { 15, 5, param::Decay, 980, 1200 },
        { 8, 9, param::Spread, 24, 30 },   { 2, 0, param::Vel, 116, 116 },
    };
    for (const auto& c : cases)
    {
        // The trace prints role/style/param, so a failure names one of the ten cases.
        SCOPED_TRACE (testing::Message() << c.role << "/" << c.style << "/" << c.id);
        // The cases are stored as plain ints and cast to the enum ids only at the call.
        EXPECT_EQ (roleStyleDefaultValue (static_cast<RoleMachineId> (c.role),
                                          static_cast<StyleTemplateId> (c.style),
                                          static_cast<ParamId> (c.id), c.fallback),
                   c.expected);
    }
}

// applyRoleStyleDefaults writes a whole parameter set onto the track and returns false when the
// (role, style) pair is not in the table.
TEST (RoleStyles, TechnoKickMinimalGetsItsDefaults)
{
    TrackState track;
    ASSERT_TRUE (applyRoleStyleDefaults (track, 1, 1));
    // VEL 118 and DECAY 210 match the style-1 overrides checked above. SOUND4 -17 is what role 1
    // with style 1 leaves, unlike the -18 that style 5 gives.
    EXPECT_EQ (track.params[param::Vel], 118);
    EXPECT_EQ (track.params[param::Gate], 18);
    EXPECT_EQ (track.params[param::Tone], 62);
    EXPECT_EQ (track.params[param::Decay], 210);
    EXPECT_EQ (track.params[param::Sound1], 0);
    EXPECT_EQ (track.params[param::Sound4], -17);
    EXPECT_EQ (track.params[param::Spread], 0);
    EXPECT_EQ (track.params[param::Oct], 1);
    EXPECT_FALSE (applyRoleStyleDefaults (track, 3, 3)); // no such pair
    // Role 16 is refused in the same way, just as setTrackRoleMachine refuses it further down.
    EXPECT_FALSE (applyRoleStyleDefaults (track, 16, 1));
}

// Cycling walks the styles allowed for a role in table order and wraps at both ends. The bool
// selects the backward direction.
TEST (RoleStyles, CyclingFollowsTheTableOrder)
{
    EXPECT_EQ (nextStyleForRole (14, 1, false), 4); // order 4, 8, 1 wraps
    EXPECT_EQ (nextStyleForRole (14, 4, true), 1);
    EXPECT_EQ (nextStyleForRole (14, 2, false), 4); // not allowed: first
    // Role 0 gives 0 back instead of a style.
    EXPECT_EQ (nextStyleForRole (0, 1, false), 0);
    // Role 2's templates wrap between 6 and 1: forward from 6 gives 1, and backward from 1 gives
    // 6.
    EXPECT_EQ (nextPatternTemplateForRole (2, 6, false), 1);
    EXPECT_EQ (nextPatternTemplateForRole (2, 1, true), 6);
}

// applyEuclideanTemplate always sets STEPS to 16 and REPEAT to 1, and sets pulses, rotation,
// division, probability and gate per template. Template 13 puts 16 pulses on 16 steps, a hit on
// every step.
TEST (PatternTemplates, EuclidTemplatesSetTheirParameters)
{
    struct Case
    {
        int id, pulses, rot, div, prob, gate;
    };
    const Case cases[] = { { 1, 4, 0, 4, 100, 45 },
                           { 5, 3, 3, 4, 78, 74 },
                           { 11, 1, 0, 2, 100, 100 },
                           { 13, 16, 0, 4, 100, 18 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        TrackState track;
        track.machine = SequencerMachineKind::Euclid;
        // REPEAT starts at 5, so the final check shows the template resets it rather than leaving
        // it alone.
        track.params[param::Repeat] = 5;
        applyEuclideanTemplate (track, static_cast<PatternTemplateId> (c.id));
        EXPECT_EQ (track.params[param::Steps], 16);
        EXPECT_EQ (track.params[param::Pulses], c.pulses);
        EXPECT_EQ (track.params[param::Rot], c.rot);
        EXPECT_EQ (track.params[param::Div], c.div);
        EXPECT_EQ (track.params[param::Prob], c.prob);
        EXPECT_EQ (track.params[param::Gate], c.gate);
        EXPECT_EQ (track.params[param::Repeat], 1);
    }
}

// applyStepPatternTemplate writes the template's hits into both the live page and the stored
// active variation, and records the hit count in PULSES.
TEST (PatternTemplates, StepTemplateLaysDownThePageInLiveAndStored)
{
    TrackState track;
    track.machine = SequencerMachineKind::Step;
    // Step 1 is switched on first. It is missing from the result, so the template replaces the
    // page rather than merging into it.
    track.livePage[1].on = 1;
    applyStepPatternTemplate (track, 2); // BROKEN MIN KICK
    std::vector<int> on;
    for (int s = 0; s < 16; ++s)
        if (track.livePage[static_cast<std::size_t> (s)].on)
            on.push_back (s);
    // Five hits, matching the PULSES value of 5 checked below.
    EXPECT_EQ (on, (std::vector<int>{ 0, 3, 7, 10, 14 }));
    EXPECT_EQ (track.livePage[10].velocity, 76);
    EXPECT_EQ (track.livePage[10].hasVelocity, 1);
    EXPECT_EQ (track.params[param::Pulses], 5);
    EXPECT_EQ (track.params[param::Prob], 92);
    EXPECT_EQ (track.params[param::Gate], 32);
    // Reading the stored first page shows the template reached stored data as well as the live
    // copy.
    EXPECT_EQ (track.active().pages[0][7].on, 1);
}

// One setTrackRoleMachine call sets the role's sound machine, default style and default pattern
// template, including the template's parameters (PULSES 7).
TEST (Roles, SettingARoleAppliesSoundStyleAndTemplate)
{
    auto engine = makeEngine();
    setMachine (*engine, 2, SequencerMachineKind::Euclid);
    ASSERT_TRUE (engine->setTrackRoleMachine (2, 5)); // FM BASS, style 8, ACID LINE
    const auto& t = engine->state.tracks[2];
    EXPECT_EQ (t.soundMachine, SoundMachineId::Fm2Op);
    EXPECT_EQ (t.style, 8);
    EXPECT_EQ (t.patternTemplate, 9);
    EXPECT_EQ (t.params[param::Pulses], 7);
    EXPECT_EQ (t.params[param::Sound1], 1); // RATIO
    // Track 16, role 16 and track 258 are each refused.
    EXPECT_FALSE (engine->setTrackRoleMachine (16, 5));
    EXPECT_FALSE (engine->setTrackRoleMachine (2, 16));
    EXPECT_FALSE (engine->setTrackRoleMachine (258, 5));
}

// Browsing keeps the current template when the new role allows it, leaving the live page
// untouched. Otherwise it lays down the new role's default template.
TEST (Roles, BrowsingKeepsAPatternTheNewRoleAllows)
{
    auto engine = makeEngine();
    setMachine (*engine, 0, SequencerMachineKind::Step);
    ASSERT_TRUE (engine->setTrackRoleMachine (0, 2)); // DEEP KICK, HALF-TIME PULSE
    auto& t = engine->state.tracks[0];
    // Step 5 is set by hand so the test can see whether browsing rewrote the page.
    t.livePage[5].on = 1;
    ASSERT_TRUE (engine->setTrackRoleMachineForBrowsing (0, 1)); // (1, 3) allowed: kept
    EXPECT_EQ (t.patternTemplate, 3);
    EXPECT_EQ (t.livePage[5].on, 1);
    EXPECT_EQ (t.role, 1);
    ASSERT_TRUE (engine->setTrackRoleMachineForBrowsing (0, 5)); // FM BASS: ACID LINE
    EXPECT_EQ (t.patternTemplate, 9);
    EXPECT_EQ (t.livePage[5].on, 1); // step 5 is part of ACID LINE
    EXPECT_EQ (t.livePage[3].on, 0);
}

// Choosing a raw sound machine sets role, style and template to 0 and clears the track's sample
// slot. With no role, both pattern and voice variations are refused.
TEST (Roles, ARawSoundMachineClearsTheRole)
{
    auto engine = makeEngine();
    ASSERT_TRUE (engine->setTrackRoleMachine (4, 3));
    // The slot is set to 5 first so its reset to 0 can be observed.
    engine->state.sampleSlot[4] = 5;
    ASSERT_TRUE (engine->setTrackSoundMachine (4, 3));
    const auto& t = engine->state.tracks[4];
    EXPECT_EQ (t.role, 0);
    EXPECT_EQ (t.style, 0);
    EXPECT_EQ (t.patternTemplate, 0);
    EXPECT_EQ (engine->state.sampleSlot[4], 0);
    EXPECT_FALSE (engine->setTrackPatternVariation (4, 1));
    EXPECT_FALSE (engine->setTrackVoiceVariation (4, 1));
}

// The built-in index has 15 entries ordered by family.
TEST (VoiceBrowser, BuiltInEntriesAreSortedByFamily)
{
    auto engine = makeEngine();
    const auto& index = engine->voiceMetadata;
    ASSERT_EQ (index.size(), 15u);
    EXPECT_EQ (index[0].name, "TECHNO KICK");
    EXPECT_EQ (index[1].name, "DEEP KICK");
    EXPECT_EQ (index[2].name, "FM PERC"); // PERC (5): roles 3, 11, 12, 13, 14 in table order
    EXPECT_EQ (index[3].name, "CLOSED HAT");
    EXPECT_EQ (index.back().name, "TEXTURE HIT");
    EXPECT_EQ (index[0].styleName, "INDUSTRIAL TECHNO");
    EXPECT_EQ (index[0].familyName, "KICK");
    // No family value is larger than the one after it.
    for (std::size_t i = 1; i < index.size(); ++i)
        EXPECT_LE (index[i - 1].family, index[i].family);
}

// After sorting, samples with a family come after that family's roles and are ordered by name. A
// family-0 sample sorts after every other entry.
TEST (VoiceBrowser, SampleEntriesSortAfterRolesByName)
{
    VoiceMetadataIndex index;
    index.push_back (
        { VoiceMetadataEntry::Sample, 1, 0, 7, 0, "/b.wav", "", "KICK", "Zeta", "", 0 });
    index.push_back ({ VoiceMetadataEntry::Sample, 0, 0, 9, 0, "/c.wav", "", "", "Alpha", "", 0 });
    index.push_back (
        { VoiceMetadataEntry::Sample, 1, 0, 8, 0, "/a.wav", "", "KICK", "Beta", "", 0 });
    appendBuiltInVoiceMetadata (index);
    sortVoiceMetadataIndex (index);
    EXPECT_EQ (index[0].name, "TECHNO KICK");
    // Beta comes ahead of Zeta by name although Zeta was pushed first, and both follow the
    // family-1 roles.
    EXPECT_EQ (index[2].name, "Beta");
    EXPECT_EQ (index[3].name, "Zeta");
    EXPECT_EQ (index.back().name, "Alpha"); // family 0 after every other

    auto engine = makeEngine();
    engine->setVoiceMetadataIndex (index);
    // Choosing the Zeta entry makes track 3 a SAMPLE voice and selects that entry's sample id 7.
    ASSERT_TRUE (engine->setTrackVoiceMetadata (3, index[3]));
    const auto& t = engine->state.tracks[3];
    EXPECT_EQ (t.soundMachine, SoundMachineId::Sample);
    EXPECT_EQ (t.style, 4);
    EXPECT_EQ (engine->selectedVoiceMetadata (3)->sampleId, 7);
    EXPECT_FALSE (engine->setTrackVoiceMetadata (3, index.back())); // sample without family
}

// With no selected entry, family cycling starts at family 1. Role cycling wraps inside KICK (roles
// 1 and 2), and cycling the family backward from KICK wraps to the last family, 11.
TEST (VoiceBrowser, FamilyAndRoleCyclingWrap)
{
    auto engine = makeEngine();
    ASSERT_TRUE (engine->cycleTrackVoiceFamily (0, false)); // no entry: family 1
    EXPECT_EQ (engine->state.tracks[0].role, 1);
    ASSERT_TRUE (engine->cycleTrackRoleMachine (0, false));
    EXPECT_EQ (engine->state.tracks[0].role, 2);
    ASSERT_TRUE (engine->cycleTrackRoleMachine (0, false)); // wraps within KICK
    EXPECT_EQ (engine->state.tracks[0].role, 1);
    ASSERT_TRUE (engine->cycleTrackVoiceFamily (0, true)); // KICK back to TEXTURE (11)
    EXPECT_EQ (engine->selectedVoiceMetadata (0)->family, 11);
}
} // namespace
} // namespace quor::test
