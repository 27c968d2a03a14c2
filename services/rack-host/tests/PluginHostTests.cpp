#include "JucePluginHost.h"
#include "TestPlugins.h"

using quor::core::SlotKind;
using quor::core::SlotSelection;

namespace
{
const SlotSelection kVoice{ SlotKind::Voice, 0 };
SlotSelection fx (int i)
{
    return { SlotKind::Fx, i };
}
} // namespace

class PluginHost : public ::testing::Test
{
protected:
    bool load (int track, SlotSelection slot, const juce::File& file)
    {
        return host.loadSlotVst3 (track, slot, file, name, descriptors);
    }

    JucePluginHost host;
    std::string name;
    std::vector<quor::core::ParameterDescriptor> descriptors;
};

TEST_F (PluginHost, DescribesTheFirstEightParametersAndReachesAllOfThem)
{
    ASSERT_TRUE (load (0, kVoice, testplugins::synth()));
    EXPECT_EQ (name, "KavraTestSynth");
    ASSERT_EQ (descriptors.size(), 8u);
    EXPECT_EQ (descriptors[0].id, "p0");
    EXPECT_EQ (descriptors[0].displayName, "Level");
    EXPECT_FLOAT_EQ (descriptors[0].defaultValue, 0.5f);
    EXPECT_EQ (descriptors[7].id, "p7");
    EXPECT_EQ (host.describe (0, kVoice), descriptors);

    const auto* loaded = host.loaded (0, kVoice);
    ASSERT_NE (loaded, nullptr);
    // Twenty of its own and the bypass parameter that JUCE's VST3 wrapper adds.
    EXPECT_EQ (loaded->paramsByIndexId.size(), 21u);
    EXPECT_EQ (loaded->paramsByPluginId.size(), 21u);

    auto* last = loaded->paramsByIndexId.at ("p19");
    host.setParameterValue (0, kVoice, "p19", 0.75f);
    EXPECT_FLOAT_EQ (last->getValue(), 0.75f);
    host.setParameterValue (0, kVoice, "p21", 0.75f); // beyond the plug-in: nothing happens

    EXPECT_TRUE (host.isDiscreteParameter (0, kVoice, "p3")) << "octave is a choice";
    EXPECT_FALSE (host.isDiscreteParameter (0, kVoice, "p0"));
    EXPECT_FALSE (host.isDiscreteParameter (0, kVoice, "p99"));
}

// The eight described are the first the plug-in does not mark hidden, each id still "p" + its
// real position. DPF's synth lists 2080 hidden MIDI-controller stand-ins before its own; JUCE's
// plug-ins do not show their flags to the host, and keep the first eight by position.
TEST_F (PluginHost, DescribesTheFirstParametersThePluginDoesNotHide)
{
    using Described = std::vector<std::pair<std::string, std::string>>; // id, name
    const auto level = "p" + std::to_string (testplugins::kDpfSynthLevelIndex);
    const auto octave = "p" + std::to_string (testplugins::kDpfSynthLevelIndex + 1);
    const struct
    {
        const char* label;
        juce::File plugin;
        Described expected;
    } cases[] = {
        { "DPF synth", testplugins::dpfSynth(), { { level, "Level" }, { octave, "Octave" } } },
        { "DPF gain", testplugins::dpfGain(), { { "p0", "Gain" } } },
        { "JUCE synth",
          testplugins::synth(),
          { { "p0", "Level" },
            { "p1", "Attack" },
            { "p2", "Release" },
            { "p3", "Octave" },
            { "p4", "Pan" },
            { "p5", "Macro 1" },
            { "p6", "Macro 2" },
            { "p7", "Macro 3" } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        ASSERT_TRUE (load (3, kVoice, c.plugin));
        Described described, row;
        for (const auto& d : descriptors)
            described.emplace_back (d.id, d.displayName);
        for (const auto& d : host.macroRow (3, kVoice))
            row.emplace_back (d.id, d.displayName);
        EXPECT_EQ (described, c.expected);
        EXPECT_EQ (row, c.expected) << "the perform row shows the same";

        // The first one described is the one its knob moves, and the one the set remembers.
        const auto& first = descriptors.front().id;
        host.setParameterValue (3, kVoice, first, 0.75f);
        EXPECT_FLOAT_EQ (host.loaded (3, kVoice)->paramsByIndexId.at (first)->getValue(), 0.75f);
        const auto values = host.currentSlotValues (3, kVoice);
        EXPECT_EQ (values.size(), c.expected.size());
        EXPECT_FLOAT_EQ (values.at (first), 0.75f);
    }
}

TEST_F (PluginHost, APluginWithThreeParametersHasThreeDescriptors)
{
    // Gain, invert and the wrapper's bypass.
    ASSERT_TRUE (load (4, fx (0), testplugins::gain()));
    EXPECT_EQ (descriptors.size(), 3u);
    EXPECT_TRUE (host.isDiscreteParameter (4, fx (0), "p1")) << "invert is a switch";
    EXPECT_EQ (host.currentSlotValues (4, fx (0)).size(), 3u);
}

TEST_F (PluginHost, FailedLoadsAreLoggedAndKeepThePreviousInstance)
{
    ASSERT_TRUE (load (1, kVoice, testplugins::synth()));
    const auto before = host.slotInstance (1, kVoice);
    const juce::TemporaryFile notAPlugin (".vst3");
    ASSERT_TRUE (notAPlugin.getFile().replaceWithText ("text"));

    testplugins::LogCapture log;
    name = "unchanged";
    EXPECT_FALSE (load (1, kVoice, testplugins::quad()));
    EXPECT_FALSE (load (1, kVoice, notAPlugin.getFile()));
    EXPECT_EQ (host.slotInstance (1, kVoice), before);
    EXPECT_EQ (name, "unchanged");
    EXPECT_TRUE (log.contains ("Quor Rack: refused KavraTestQuad " +
                               juce::String::fromUTF8 ("\xe2\x80\x94") +
                               " needs 0 in / 4 out after forcing stereo; the chain is 2-channel"));
    EXPECT_TRUE (
        log.contains ("Quor Rack: no VST3 types in " + notAPlugin.getFile().getFullPathName()));
}

TEST_F (PluginHost, ValuesFromOutsideAreClampedOrDropped)
{
    ASSERT_TRUE (load (0, kVoice, testplugins::synth()));
    auto* level = host.loaded (0, kVoice)->paramsByIndexId.at ("p0");
    struct Case
    {
        float sent, expected;
    };
    const Case cases[] = { { 0.3f, 0.3f },
                           { 1.7f, 1.0f },
                           { -2.0f, 0.0f },
                           { std::numeric_limits<float>::quiet_NaN(), 0.0f },
                           { 0.6f, 0.6f },
                           { std::numeric_limits<float>::infinity(), 0.6f },
                           { -std::numeric_limits<float>::infinity(), 0.6f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sent);
        host.setParameterValue (0, kVoice, "p0", c.sent);
        EXPECT_FLOAT_EQ (level->getValue(), c.expected);
    }
}

TEST_F (PluginHost, EmptySlotsDescribeThePlaceholdersOfTheirKind)
{
    const auto voice = host.describe (3, kVoice);
    ASSERT_EQ (voice.size(), 8u);
    EXPECT_EQ (voice.front().id, "voice.cutoff");
    const auto effect = host.describe (3, fx (2));
    ASSERT_EQ (effect.size(), 8u);
    EXPECT_EQ (effect.front().id, "fx.mix");
    EXPECT_TRUE (host.currentSlotValues (3, kVoice).empty());
    EXPECT_FALSE (host.hasPlugin (3, kVoice));
}

TEST_F (PluginHost, StateLoadsOnlyFromAnExistingFile)
{
    ASSERT_TRUE (load (0, kVoice, testplugins::synth()));
    const juce::TemporaryFile state (".vststate");
    host.setParameterValue (0, kVoice, "p5", 0.9f);
    ASSERT_TRUE (host.saveSlotState (0, kVoice, state.getFile()));
    host.setParameterValue (0, kVoice, "p5", 0.1f);

    EXPECT_FALSE (host.loadSlotState (0, kVoice, state.getFile().getSiblingFile ("missing")));
    EXPECT_FLOAT_EQ (host.currentSlotValues (0, kVoice).at ("p5"), 0.1f);
    EXPECT_FALSE (host.loadSlotState (2, kVoice, state.getFile())) << "nothing loaded there";

    EXPECT_TRUE (host.loadSlotState (0, kVoice, state.getFile()));
    EXPECT_FLOAT_EQ (host.currentSlotValues (0, kVoice).at ("p5"), 0.9f);
    EXPECT_FALSE (host.saveSlotState (2, kVoice, state.getFile()));
}

// Effect instances re-keyed by removal and moves, exactly as Track::moveFx re-orders the chain.
class FxRekeying : public PluginHost
{
protected:
    void SetUp() override
    {
        for (int i = 0; i < 3; ++i)
        {
            ASSERT_TRUE (load (5, fx (i), testplugins::gain()));
            original.push_back (host.slotInstance (5, fx (i)));
        }
    }

    // The positions of the original instances 0, 1, 2 now (-1 = gone).
    std::vector<int> positions() const
    {
        std::vector<int> result;
        for (const auto& instance : original)
        {
            int at = -1;
            for (int i = 0; i < 4; ++i)
                if (host.slotInstance (5, fx (i)) == instance)
                    at = i;
            result.push_back (at);
        }
        return result;
    }

    std::vector<std::shared_ptr<juce::AudioPluginInstance>> original;
};

TEST_F (FxRekeying, RemoveAndMoveFollowTheModel)
{
    struct Case
    {
        const char* name;
        std::function<void (JucePluginHost&)> edit;
        std::vector<int> expected;
    };
    const std::vector<Case> cases{
        { "remove 1", [] (auto& h) { h.removeFxSlot (5, 1); }, { 0, -1, 1 } },
        { "move 0 to 2", [] (auto& h) { h.moveFxSlot (5, 0, 2); }, { 2, 0, 1 } },
        { "move 2 to 0", [] (auto& h) { h.moveFxSlot (5, 2, 0); }, { 1, 2, 0 } },
        { "move 1 to 1", [] (auto& h) { h.moveFxSlot (5, 1, 1); }, { 0, 1, 2 } },
        { "remove -1", [] (auto& h) { h.removeFxSlot (5, -1); }, { 0, 1, 2 } },
        { "remove 3 of 3", [] (auto& h) { h.removeFxSlot (5, 3, 3); }, { 0, 1, 2 } },
        { "move -1 to 0", [] (auto& h) { h.moveFxSlot (5, -1, 0); }, { 0, 1, 2 } },
        { "move 0 to 3 of 3", [] (auto& h) { h.moveFxSlot (5, 0, 3, 3); }, { 0, 1, 2 } },
        { "move 5 to 0 of 3", [] (auto& h) { h.moveFxSlot (5, 5, 0, 3); }, { 0, 1, 2 } },
        { "move 0 to -2", [] (auto& h) { h.moveFxSlot (5, 0, -2); }, { 0, 1, 2 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        host.clear();
        original.clear();
        SetUp();
        c.edit (host);
        EXPECT_EQ (positions(), c.expected);
    }
}

TEST_F (FxRekeying, OtherTracksAndTheVoiceAreUntouched)
{
    ASSERT_TRUE (load (5, kVoice, testplugins::synth()));
    ASSERT_TRUE (load (6, fx (0), testplugins::gain()));
    const auto voice = host.slotInstance (5, kVoice);
    const auto neighbour = host.slotInstance (6, fx (0));
    host.removeFxSlot (5, 0);
    host.moveFxSlot (5, 0, 1);
    EXPECT_EQ (host.slotInstance (5, kVoice), voice);
    EXPECT_EQ (host.slotInstance (6, fx (0)), neighbour);
    host.removeVoiceSlot (5);
    EXPECT_FALSE (host.hasPlugin (5, kVoice));
}
