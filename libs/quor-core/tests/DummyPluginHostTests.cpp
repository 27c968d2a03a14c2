/*
 * Tests the placeholder plugin host. Fabricating for a voice or effect slot gives eight parameter
 * descriptions with defaults, and a second fabrication replaces the first set. Parameter values
 * are keyed by id alone, whatever the slot, and loading records the path while state is never
 * kept.
 */
#include "quor/core/DummyPluginHost.h"

#include <gtest/gtest.h>

using namespace quor::core;

TEST (DummyPluginHost, VoicePlaceholdersComeWithTheirDefaults)
{
    DummyPluginHost host;
    host.fabricateFor (SlotKind::Voice);
    const auto d = host.describeParameters();
    ASSERT_EQ (d.size(), 8u);
    EXPECT_EQ (d.front().id, "voice.cutoff");
    EXPECT_EQ (d.front().displayName, "Cutoff");
    EXPECT_EQ (d[2].shortName, "Osc Mix");
    EXPECT_EQ (d.back().id, "voice.macro1");
    for (const auto& p : d)
    {
        EXPECT_EQ (p.min, 0.0f);
        EXPECT_EQ (p.max, 1.0f);
        EXPECT_EQ (p.curve, "linear");
        EXPECT_TRUE (p.automatable && p.lockable);
    }
    EXPECT_EQ (host.getParameter ("voice.sustain"), 0.8f);
}

TEST (DummyPluginHost, EffectPlaceholdersReplaceTheVoiceOnes)
{
    DummyPluginHost host;
    host.fabricateFor (SlotKind::Voice);
    host.setParameter ("voice.cutoff", 0.1f);
    host.fabricateFor (SlotKind::Fx);
    const auto d = host.describeParameters();
    ASSERT_EQ (d.size(), 8u);
    EXPECT_EQ (d[2].id, "fx.feedback");
    EXPECT_EQ (d[2].displayName, "Fbk");
    EXPECT_EQ (host.getParameter ("fx.mix"), 0.35f);
    // Once the effect placeholders replace the voice ones, the voice id no longer holds 0.1 and
    // reads 0.
    EXPECT_EQ (host.getParameter ("voice.cutoff"), 0.0f);
}

TEST (DummyPluginHost, SinkSharesOneValuePerIdAndStateStaysEmpty)
{
    DummyPluginHost host;
    host.setParameterValue (3, { SlotKind::Voice, 0 }, "x", 0.25f);
    host.setParameterValue (7, { SlotKind::Fx, 2 }, "x", 0.75f);
    // The two writes differ in their first argument and their slot but share the id, so the later
    // 0.75 is what reads back.
    EXPECT_EQ (host.getParameter ("x"), 0.75f);

    EXPECT_TRUE (host.loadPlugin ("/nowhere/Some.vst3"));
    EXPECT_EQ (host.pluginPath, "/nowhere/Some.vst3");
    host.setState ("abc");
    EXPECT_EQ (host.getState(), "");
}
