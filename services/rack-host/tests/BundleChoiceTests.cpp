// Bundles that hold several plug-ins: a load takes the plug-in named by its unique id, never
// merely the bundle's first, and a set keeps which one it was. The reference bundles (the VST3
// SDK's samples) are the real case: mda-vst3.vst3 holds 34 plug-ins, its first a reverb, and
// note-expression-synth.vst3 holds the synth with and without its editor.

#include "JuceAudioEngine.h"
#include "JucePluginHost.h"
#include "PluginStateIO.h"
#include "TestPlugins.h"
#include "quor/core/Rack.h"
#include "quor/project/ProjectFile.h"

#include <fstream>

namespace fs = std::filesystem;
using kavra::rack::host::instantiateStereoVst3;
using kavra::rack::host::vst3TypesIn;
using quor::core::SlotKind;
using quor::core::SlotSelection;

namespace
{

const SlotSelection kVoice{ SlotKind::Voice, 0 };

juce::File mdaBundle()
{
    return testplugins::referencePlugin ("mda-vst3.vst3");
}

juce::File noteExpressionBundle()
{
    return testplugins::referencePlugin ("note-expression-synth.vst3");
}

// The id the bundle lists for the plug-in of that name; empty when it lists none.
juce::String idOf (const juce::File& bundle, const juce::String& name)
{
    for (const auto& type : vst3TypesIn (bundle))
        if (type.name == name)
            return type.uniqueId;
    return {};
}

// C4 played through the instance: its second half-second.
juce::AudioBuffer<float> middleC (juce::AudioPluginInstance& instance)
{
    constexpr int block = 512;
    juce::AudioBuffer<float> buffer (2, block);
    juce::AudioBuffer<float> tail (1, block * 16);
    for (int b = 0; b < 59; ++b)
    {
        juce::MidiBuffer midi;
        if (b == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        buffer.clear();
        instance.processBlock (buffer, midi);
        if (b >= 43)
            tail.copyFrom (0, (b - 43) * block, buffer, 0, 0, block);
    }
    return tail;
}

// What C4 through the plug-in shows.
enum class Plays
{
    Nothing, // an effect, or a synth checked by name only
    Sound,   // an instrument whose first program is a chord (mda JX10's "5th Sweep Pad")
    MiddleC  // an instrument that plays C4 at its pitch
};

struct Case
{
    const char* bundle;
    const char* name;
    Plays plays;
};

class BundleChoice : public testing::TestWithParam<Case>
{
};

} // namespace

// Each plug-in loads by its id and is the one of that name, wherever it stands in its bundle.
TEST_P (BundleChoice, TheIdLoadsThatPlugInUnderItsOwnName)
{
    const auto& c = GetParam();
    const auto bundle = testplugins::referencePlugin (c.bundle);
    if (!bundle.isDirectory())
        GTEST_SKIP() << testplugins::referenceSkipReason (bundle);

    const auto id = idOf (bundle, c.name);
    ASSERT_TRUE (id.isNotEmpty()) << c.bundle << " lists no " << c.name;
    auto result = instantiateStereoVst3 (testplugins::formats(), bundle, 44100.0, 512, id);
    ASSERT_NE (result.instance, nullptr) << result.error;
    EXPECT_EQ (result.name, c.name);
    EXPECT_EQ (result.instance->getName(), c.name);
    EXPECT_EQ (result.uniqueId, id);
    if (c.plays == Plays::Nothing)
        return;

    const auto tone = middleC (*result.instance);
    EXPECT_GT (testplugins::rms (tone, 0), 0.001f) << c.name << " is silent";
    if (c.plays != Plays::MiddleC)
        return;
    const auto cents = testplugins::centsBetween (testplugins::fundamentalOf (tone, 0, 44100.0),
                                                  testplugins::noteFrequency (60));
    std::cout << "[ figure   ] " << c.name << ": C4 at " << juce::String (cents, 2) << " cents\n";
    EXPECT_LE (std::abs (cents), 10.0) << c.name;
}

const Case kCases[] = {
    { "mda-vst3.vst3", "mda JX10", Plays::Sound },
    { "mda-vst3.vst3", "mda DX10", Plays::MiddleC },
    { "mda-vst3.vst3", "mda Piano", Plays::MiddleC },
    { "mda-vst3.vst3", "mda EPiano", Plays::MiddleC },
    { "mda-vst3.vst3", "mda Ambience", Plays::Nothing },
    { "note-expression-synth.vst3", "Note Expression Synth", Plays::Nothing },
    { "note-expression-synth.vst3", "Note Expression Synth With UI", Plays::Nothing },
};

INSTANTIATE_TEST_SUITE_P (ReferenceBundles, BundleChoice, testing::ValuesIn (kCases),
                          [] (const auto& info)
                          {
                              return juce::String (info.param.name)
                                  .retainCharacters ("abcdefghijklmnopqrstuvwxyz"
                                                     "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789")
                                  .toStdString();
                          });

TEST (BundleTypes, AMultiPlugInBundleListsEveryPlugInWithItsOwnId)
{
    const auto bundle = mdaBundle();
    if (!bundle.isDirectory())
        GTEST_SKIP() << testplugins::referenceSkipReason (bundle);
    const auto types = vst3TypesIn (bundle);
    ASSERT_EQ (types.size(), 34u);
    EXPECT_EQ (types.front().name, "mda Ambience");
    std::set<juce::String> ids;
    for (const auto& type : types)
        ids.insert (type.uniqueId);
    EXPECT_EQ (ids.size(), types.size());
}

// Without an id the bundle's first plug-in loads, as before ids were kept; an id the bundle does
// not hold is an error that names it and the bundle, never another plug-in of the bundle.
TEST (BundleTypes, NoIdLoadsTheFirstAndAnUnknownIdLoadsNothing)
{
    struct Expect
    {
        juce::File bundle;
        juce::String id;
        juce::String name; // empty: the load fails
    };
    const auto synthId = vst3TypesIn (testplugins::synth()).front().uniqueId;
    const auto gainId = vst3TypesIn (testplugins::gain()).front().uniqueId;
    std::vector<Expect> cases = {
        { testplugins::synth(), {}, "KavraTestSynth" },
        { testplugins::synth(), synthId, "KavraTestSynth" },
        { testplugins::synth(), synthId.toUpperCase(), "KavraTestSynth" },
        { testplugins::synth(), gainId, {} },
        { testplugins::synth(), "not-hex", {} },
        { testplugins::synth(), "123456789", {} },
    };
    if (mdaBundle().isDirectory())
    {
        cases.push_back ({ mdaBundle(), {}, "mda Ambience" });
        cases.push_back ({ mdaBundle(), synthId, {} });
    }
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bundle.getFileName() + " id \"" + c.id + "\"");
        auto result = instantiateStereoVst3 (testplugins::formats(), c.bundle, 44100.0, 512, c.id);
        if (c.name.isNotEmpty())
        {
            ASSERT_NE (result.instance, nullptr) << result.error;
            EXPECT_EQ (result.name, c.name);
            continue;
        }
        EXPECT_EQ (result.instance, nullptr);
        EXPECT_EQ (result.error,
                   "no plug-in with the id " + c.id + " in " + c.bundle.getFullPathName());
    }
}

// The host loads by id, and a load that fails for its id leaves the slot as it was.
TEST (BundleTypes, TheHostKeepsTheSlotWhenTheIdIsNotInTheBundle)
{
    JucePluginHost host;
    std::string name;
    std::vector<quor::core::ParameterDescriptor> descriptors;
    const auto synthId = vst3TypesIn (testplugins::synth()).front().uniqueId.toStdString();
    ASSERT_TRUE (host.loadSlotVst3 (0, kVoice, testplugins::synth(), name, descriptors, synthId));
    EXPECT_EQ (name, "KavraTestSynth");

    const auto gainId = vst3TypesIn (testplugins::gain()).front().uniqueId.toStdString();
    testplugins::LogCapture log;
    EXPECT_FALSE (host.loadSlotVst3 (0, kVoice, testplugins::synth(), name, descriptors, gainId));
    EXPECT_TRUE (log.contains ("Quor Rack: no plug-in with the id " + juce::String (gainId) +
                               " in " + testplugins::synth().getFullPathName()));
    ASSERT_TRUE (host.hasPlugin (0, kVoice));
    EXPECT_EQ (host.slotInstance (0, kVoice)->getName(), "KavraTestSynth");
}

namespace
{

// Two instruments of one bundle in a set, saved and loaded again into a fresh host.
class BundleSet : public testing::Test
{
protected:
    void SetUp() override
    {
        root = fs::path (temp.getFile().getFullPathName().toStdString());
        fs::create_directories (root);
    }

    void addVoice (int track, const juce::File& bundle, const juce::String& id)
    {
        std::string name;
        std::vector<quor::core::ParameterDescriptor> descriptors;
        ASSERT_TRUE (
            host.loadSlotVst3 (track, kVoice, bundle, name, descriptors, id.toStdString()));
        quor::core::Slot slot;
        slot.name = name;
        slot.targetType = quor::core::TargetType::VstInstrument;
        slot.identityFormat = "vst3";
        slot.identityPath = bundle.getFullPathName().toStdString();
        slot.identityUniqueId = id.toStdString();
        rack.track (track).voice = slot;
    }

    // The set saved with its state files and loaded again into `into` (the plug-ins may load
    // from the reference folder, as chosen by the musician); the rack as read from the file.
    quor::core::Rack saveAndReload (const std::string& setName, JucePluginHost& into)
    {
        const auto set = root / setName;
        plugin_state_io::writeSlotStates (host, rack, set);
        quor::project::ProjectFile file;
        file.project.rack = rack;
        quor::project::save (file, set);

        auto loaded = quor::project::load (set);
        const auto asRead = loaded.project.rack;
        JuceAudioEngine engine;
        const PluginCodeSources sources ({ { "mda__bundle", mdaBundle().getFullPathName() } },
                                         juce::File(), juce::FileSearchPath());
        plugin_state_io::reloadSlots (into, engine, loaded.project.rack, set, sources);
        return asRead;
    }

    std::string projectText (const std::string& setName) const
    {
        std::ifstream in (root / setName / "project.json");
        return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
    }

    juce::TemporaryFile temp;
    fs::path root;
    JucePluginHost host;
    quor::core::Rack rack;
};

} // namespace

TEST_F (BundleSet, TwoInstrumentsOfOneBundleComeBackAsThemselves)
{
    if (!mdaBundle().isDirectory())
        GTEST_SKIP() << testplugins::referenceSkipReason (mdaBundle());
    addVoice (0, mdaBundle(), idOf (mdaBundle(), "mda JX10"));
    addVoice (1, mdaBundle(), idOf (mdaBundle(), "mda DX10"));

    JucePluginHost fresh;
    const auto loaded = saveAndReload ("Two.quorrack", fresh);
    EXPECT_TRUE (juce::String (projectText ("Two.quorrack"))
                     .contains ("\"unique_id\": \"" + idOf (mdaBundle(), "mda DX10") + "\""));
    EXPECT_EQ (loaded, rack) << "the slots read back are the ones saved";
    for (const auto& [t, name] : { std::pair{ 0, "mda JX10" }, std::pair{ 1, "mda DX10" } })
    {
        SCOPED_TRACE (name);
        ASSERT_TRUE (fresh.hasPlugin (t, kVoice));
        EXPECT_EQ (fresh.slotInstance (t, kVoice)->getName(), name);
    }
}

// A slot saved before ids were kept names only the bundle: it loads the bundle's first plug-in,
// as it always did, and its slot is written back as it was read.
TEST_F (BundleSet, ASlotWithoutAnIdLoadsTheBundlesFirstPlugIn)
{
    if (!mdaBundle().isDirectory())
        GTEST_SKIP() << testplugins::referenceSkipReason (mdaBundle());
    addVoice (3, mdaBundle(), {});

    JucePluginHost fresh;
    const auto loaded = saveAndReload ("Old.quorrack", fresh);
    EXPECT_FALSE (juce::String (projectText ("Old.quorrack")).contains ("unique_id"));
    EXPECT_EQ (loaded, rack);
    ASSERT_TRUE (fresh.hasPlugin (3, kVoice));
    EXPECT_EQ (fresh.slotInstance (3, kVoice)->getName(), "mda Ambience");
}
