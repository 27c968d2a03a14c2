#include "JucePluginHost.h"
#include "TestPlugins.h"
#include "kavra/rack/host/ListedParameters.h"
#include "kavra/testing/ReferencePlugins.h"
#include "quor/testing/MessagePump.h"

#include <algorithm>
#include <cctype>
#include <functional>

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

// The parameters on a plug-in's controls: the first eight that belong there, each id still
// "p" + its real position. Where the plug-in's flags can be read (a single component: DPF's, and
// AGainSimple), those it marks hidden or as its program change are left out: DPF's synth lists
// 2080 hidden MIDI-controller stand-ins before its own. Where they cannot (a separate edit
// controller: JUCE's plug-ins and the other reference plug-ins), its bypass and the parameters
// it does not let a host automate are left out: mda's "Factory Presets" program change, ADelay's
// and AGain's "Bypass", the Host Checker's read-only meters.
struct RowCase
{
    std::string label;
    std::function<juce::File()> plugin;
    std::string typeName; // the plug-in in its bundle; empty: the bundle's first, through the host
    std::vector<std::pair<std::string, std::string>> expected; // id, name
    bool reference = false;
};

void PrintTo (const RowCase& c, std::ostream* out)
{
    *out << c.label;
}

class PluginRow
    : public PluginHost
    , public ::testing::WithParamInterface<RowCase>
{
protected:
    using Described = std::vector<std::pair<std::string, std::string>>;

    // The row of one plug-in of a bundle that holds several, chosen by name.
    static Described rowOfType (const juce::File& bundle, const std::string& typeName)
    {
        const auto instance = testplugins::createFromBundle (bundle, typeName);
        if (instance == nullptr)
            return {};
        Described row;
        for (const auto i : kavra::rack::host::rowPositions (*instance, 8))
            row.emplace_back ("p" + std::to_string (i),
                              instance->getParameters()[i]->getName (64).toStdString());
        return row;
    }
};

TEST_P (PluginRow, DescribesTheFirstParametersThePluginDoesNotHide)
{
    const auto& c = GetParam();
    if (const auto reason = kavra::testing::reference::skipReason(); c.reference && !reason.empty())
        GTEST_SKIP() << reason;
    if (!c.typeName.empty())
    {
        EXPECT_EQ (rowOfType (c.plugin(), c.typeName), c.expected);
        return;
    }

    ASSERT_TRUE (load (3, kVoice, c.plugin()));
    Described described, row;
    for (const auto& d : descriptors)
        described.emplace_back (d.id, d.displayName);
    for (const auto& d : host.macroRow (3, kVoice))
        row.emplace_back (d.id, d.displayName);
    EXPECT_EQ (described, c.expected);
    EXPECT_EQ (row, c.expected) << "the perform row shows the same";
    EXPECT_EQ (host.describe (3, kVoice), descriptors) << "and so does the edit page";

    // The first one described is the one its knob moves, and the one the set remembers.
    const auto& first = descriptors.front().id;
    host.setParameterValue (3, kVoice, first, 0.75f);
    EXPECT_FLOAT_EQ (host.loaded (3, kVoice)->paramsByIndexId.at (first)->getValue(), 0.75f);
    const auto values = host.currentSlotValues (3, kVoice);
    EXPECT_EQ (values.size(), c.expected.size());
    EXPECT_FLOAT_EQ (values.at (first), 0.75f);
}

std::function<juce::File()> referenceBundle (const char* name)
{
    return [name] { return juce::File (kavra::testing::reference::bundle (name).string()); };
}

std::vector<RowCase> rowCases()
{
    const auto level = "p" + std::to_string (testplugins::kDpfSynthLevelIndex);
    const auto octave = "p" + std::to_string (testplugins::kDpfSynthLevelIndex + 1);
    return {
        { "DPF synth", testplugins::dpfSynth, {}, { { level, "Level" }, { octave, "Octave" } } },
        { "DPF gain", testplugins::dpfGain, {}, { { "p0", "Gain" } } },
        { "JUCE synth",
          testplugins::synth,
          {},
          { { "p0", "Level" },
            { "p1", "Attack" },
            { "p2", "Release" },
            { "p3", "Octave" },
            { "p4", "Pan" },
            { "p5", "Macro 1" },
            { "p6", "Macro 2" },
            { "p7", "Macro 3" } } },
        // JUCE's VST3 wrapper adds a bypass parameter (p2) that is left out.
        { "JUCE gain", testplugins::gain, {}, { { "p0", "Gain" }, { "p1", "Invert" } } },
        // One component: its flags are read, and it keeps its row as before.
        { "AGainSimple",
          referenceBundle ("again-simple.vst3"),
          {},
          { { "p0", "Gain" }, { "p1", "VuPPM" }, { "p2", "Bypass" } },
          true },
        { "AGain", referenceBundle ("again.vst3"), {}, { { "p0", "Gain" } }, true },
        { "ADelay", referenceBundle ("adelay.vst3"), {}, { { "p1", "Delay" } }, true },
        { "Host Checker",
          referenceBundle ("host-checker.vst3"),
          {},
          { { "p0", "Processing Load" }, { "p12", "ParamWhichCouldBeHidden" } },
          true },
        { "mda Ambience",
          referenceBundle ("mda-vst3.vst3"),
          {},
          { { "p1", "Size" }, { "p2", "HF Damp" }, { "p3", "Mix" }, { "p4", "Output" } },
          true },
        { "mda JX10",
          referenceBundle ("mda-vst3.vst3"),
          "mda JX10",
          { { "p1", "OSC Mix" },
            { "p2", "OSC Tune" },
            { "p3", "OSC Fine" },
            { "p4", "Glide" },
            { "p5", "Gld Rate" },
            { "p6", "Gld Bend" },
            { "p7", "VCF Freq" },
            { "p8", "VCF Reso" } },
          true },
        { "mda DX10",
          referenceBundle ("mda-vst3.vst3"),
          "mda DX10",
          { { "p1", "Attack" },
            { "p2", "Decay" },
            { "p3", "Release" },
            { "p4", "Coarse" },
            { "p5", "Fine" },
            { "p6", "Mod Init" },
            { "p7", "Mod Dec" },
            { "p8", "Mod Sus" } },
          true },
        { "mda Piano",
          referenceBundle ("mda-vst3.vst3"),
          "mda Piano",
          { { "p1", "Envelope Decay" },
            { "p2", "Envelope Release" },
            { "p3", "Hardness Offset" },
            { "p4", "Velocity to Hardness" },
            { "p5", "Muffling Filter" },
            { "p6", "Velocity to Muffling" },
            { "p7", "Velocity Sensitivity" },
            { "p8", "Stereo Width" } },
          true },
        { "mda EPiano",
          referenceBundle ("mda-vst3.vst3"),
          "mda EPiano",
          { { "p1", "Envelope Decay" },
            { "p2", "Envelope Release" },
            { "p3", "Hardness" },
            { "p4", "Treble Boost" },
            { "p5", "Modulation" },
            { "p6", "LFO Rate" },
            { "p7", "Velocity Sense" },
            { "p8", "Stereo Width" } },
          true },
    };
}

INSTANTIATE_TEST_SUITE_P (Plugins, PluginRow, ::testing::ValuesIn (rowCases()),
                          [] (const ::testing::TestParamInfo<RowCase>& info)
                          {
                              auto name = info.param.label;
                              for (auto& ch : name)
                                  ch = std::isalnum ((unsigned char) ch) ? ch : '_';
                              return name;
                          });

// The parameters whose changes are never the musician's edit of the sound: DPF's synth hides
// its 2080 stand-ins for MIDI controllers (and maps the controllers onto them), so those are
// played; its "Level" and "Octave" are not. Where the flags cannot be read (JUCE's synth, a
// separate edit controller), only parameters a host cannot automate would be.
TEST_F (PluginHost, PlayedOrMeasuredParametersAreTheControllerStandIns)
{
    ASSERT_TRUE (load (0, kVoice, testplugins::dpfSynth()));
    const auto dpf = kavra::rack::host::parametersPlayedOrMeasured (*host.slotInstance (0, kVoice));
    ASSERT_EQ (dpf.size(), (size_t) testplugins::kDpfSynthLevelIndex + 2);
    EXPECT_EQ (std::count (dpf.begin(), dpf.end(), true), testplugins::kDpfSynthLevelIndex);
    EXPECT_FALSE (dpf[testplugins::kDpfSynthLevelIndex]) << "Level";
    EXPECT_FALSE (dpf[testplugins::kDpfSynthLevelIndex + 1]) << "Octave";

    ASSERT_TRUE (load (1, kVoice, testplugins::synth()));
    const auto juce =
        kavra::rack::host::parametersPlayedOrMeasured (*host.slotInstance (1, kVoice));
    EXPECT_EQ (std::count (juce.begin(), juce.end(), true), 0);
}

TEST_F (PluginHost, APluginWithFewerThanEightParametersHasADescriptorForEach)
{
    // Gain and invert; the wrapper's bypass is the plug-in's bypass, not one of its controls.
    ASSERT_TRUE (load (4, fx (0), testplugins::gain()));
    EXPECT_EQ (descriptors.size(), 2u);
    EXPECT_TRUE (host.isDiscreteParameter (4, fx (0), "p1")) << "invert is a switch";
    EXPECT_EQ (host.currentSlotValues (4, fx (0)).size(), 2u);
    EXPECT_EQ (host.loaded (4, fx (0))->paramsByIndexId.size(), 3u) << "the bypass is reached";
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

// What counts as a change of a held plug-in's sound: evidence of the musician's act, not bytes
// that move on their own. Kavra's write that moves a value and the plug-in's own editor (a
// gesture, a value it reports while its editor is shown) count; a write of the value it already
// has, nothing at all, a value it reports with its editor hidden outside a gesture, and a
// plug-in whose state counts the blocks it ran left playing (its editor shown or not) do not. A
// change the plug-in reports in no way counts only when its editor was shown meanwhile. A new
// load forgets what was held. (HeldSoundTests.cpp plays and sends MIDI as the application does.)
struct HeldSoundCase
{
    const char* name;
    std::function<juce::File()> plugin;
    std::function<void (JucePluginHost&, juce::AudioPluginInstance&)> act;
    bool changed;
    bool reference = false;
};

void PrintTo (const HeldSoundCase& c, std::ostream* out)
{
    *out << c.name;
}

class HeldSounds
    : public PluginHost
    , public ::testing::WithParamInterface<HeldSoundCase>
{
};

namespace
{

// A value set on the plug-in's side that it tells no one of, as an editor of a plug-in that
// reports nothing does; the processor takes it with the next block.
void changeSilently (juce::AudioPluginInstance& instance)
{
    instance.getParameters()[2]->setValue (0.9f);
    testplugins::playOnAudioThread (instance, 2);
}

const HeldSoundCase kHeldSoundCases[] = {
    { "nothing", testplugins::synth, [] (JucePluginHost&, juce::AudioPluginInstance&) {}, false },
    { "a write of the value it has", testplugins::synth,
      [] (JucePluginHost& h, juce::AudioPluginInstance& i)
      { h.setParameterValue (0, kVoice, "p0", i.getParameters()[0]->getValue()); },
      false },
    { "a knob", testplugins::synth,
      [] (JucePluginHost& h, juce::AudioPluginInstance&)
      { h.setParameterValue (0, kVoice, "p0", 0.9f); },
      true },
    { "a parameter past the rack's eight", testplugins::synth,
      [] (JucePluginHost& h, juce::AudioPluginInstance&)
      { h.setParameterValue (0, kVoice, "p19", 0.9f); },
      true },
    { "its own editor", testplugins::synth,
      [] (JucePluginHost&, juce::AudioPluginInstance& i)
      { testplugins::setParameter (i, 2, 0.9f); },
      true },
    { "a gesture in its editor that ends where it began", testplugins::synth,
      [] (JucePluginHost&, juce::AudioPluginInstance& i)
      {
          i.getParameters()[2]->beginChangeGesture();
          i.getParameters()[2]->endChangeGesture();
      },
      true },
    { "an unreported change, its editor never shown", testplugins::synth,
      [] (JucePluginHost&, juce::AudioPluginInstance& i) { changeSilently (i); }, false },
    { "an unreported change while its editor is shown", testplugins::synth,
      [] (JucePluginHost& h, juce::AudioPluginInstance& i)
      {
          h.editorShown (i);
          changeSilently (i);
      },
      true },
    { "an unreported change in its editor, then hidden", testplugins::synth,
      [] (JucePluginHost& h, juce::AudioPluginInstance& i)
      {
          h.editorShown (i);
          changeSilently (i);
          h.editorHidden (i);
      },
      true },
    { "its editor shown and hidden with nothing changed", testplugins::synth,
      [] (JucePluginHost& h, juce::AudioPluginInstance& i)
      {
          h.editorShown (i);
          testplugins::playOnAudioThread (i, 2);
          h.editorHidden (i);
          testplugins::playOnAudioThread (i, 2);
      },
      false },
    { "a state that counts its blocks, played and untouched", testplugins::noteQueue,
      [] (JucePluginHost&, juce::AudioPluginInstance& i)
      {
          testplugins::playOnAudioThread (i, 40);
          quor::testing::pumpMessagesFor (100);
          testplugins::playOnAudioThread (i, 40);
      },
      false },
    { "a state that counts its blocks, played, then a knob", testplugins::noteQueue,
      [] (JucePluginHost& h, juce::AudioPluginInstance& i)
      {
          testplugins::playOnAudioThread (i, 40);
          h.setParameterValue (0, kVoice, "p0", 1.0f - i.getParameters()[0]->getValue());
          testplugins::playOnAudioThread (i, 40);
      },
      true },
    { "a state that counts its blocks, its editor shown and hidden, played", testplugins::noteQueue,
      [] (JucePluginHost& h, juce::AudioPluginInstance& i)
      {
          testplugins::playOnAudioThread (i, 40);
          h.editorShown (i);
          testplugins::playOnAudioThread (i, 7);
          h.editorHidden (i);
          testplugins::playOnAudioThread (i, 40);
      },
      false },
    { "a value it reports with its editor hidden, outside a gesture", testplugins::synth,
      [] (JucePluginHost&, juce::AudioPluginInstance& i)
      { i.getParameters()[2]->setValueNotifyingHost (0.9f); },
      false },
    { "a value it reports while its editor is shown", testplugins::synth,
      [] (JucePluginHost& h, juce::AudioPluginInstance& i)
      {
          h.editorShown (i);
          i.getParameters()[2]->setValueNotifyingHost (0.9f);
      },
      true },
};

} // namespace

TEST_P (HeldSounds, ChangeOnlyByTheMusiciansAct)
{
    const auto& c = GetParam();
    if (const auto reason = kavra::testing::reference::skipReason(); c.reference && !reason.empty())
        GTEST_SKIP() << reason;
    ASSERT_TRUE (load (0, kVoice, c.plugin()));
    EXPECT_FALSE (host.soundChangedSinceHeld (0, kVoice)) << "nothing is held";
    host.holdSound (0, kVoice);
    EXPECT_FALSE (host.soundChangedSinceHeld (0, kVoice));
    c.act (host, *host.slotInstance (0, kVoice));
    quor::testing::pumpMessagesFor (50);
    EXPECT_EQ (host.soundChangedSinceHeld (0, kVoice), c.changed);

    ASSERT_TRUE (load (0, kVoice, c.plugin()));
    EXPECT_FALSE (host.soundChangedSinceHeld (0, kVoice)) << "a new load held nothing";
    EXPECT_FALSE (host.soundChangedSinceHeld (0, fx (0))) << "an empty slot";
}

INSTANTIATE_TEST_SUITE_P (PluginHost, HeldSounds, ::testing::ValuesIn (kHeldSoundCases));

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
