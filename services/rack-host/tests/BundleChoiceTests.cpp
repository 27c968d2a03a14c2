// Bundles that hold several plug-ins: a load takes the plug-in named by its unique id, never
// merely the bundle's first, and a set keeps which one it was. The reference bundles (the VST3
// SDK's samples) are the real case: mda-vst3.vst3 holds 34 plug-ins, its first a reverb, and
// note-expression-synth.vst3 holds the synth with and without its editor.

#include "JuceAudioEngine.h"
#include "JucePluginHost.h"
#include "PluginStateIO.h"
#include "TestPlugins.h"
#include "kavra/rack/host/FailureText.h"
#include "kavra/rack/host/LogSafe.h"
#include "quor/core/Rack.h"
#include "quor/project/ProjectFile.h"
#include "quor/testing/FileBytes.h"

#include <fstream>
#include <map>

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
    auto result =
        instantiateStereoVst3 (testplugins::formats(), bundle, 44100.0, 512, id.toStdString());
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
// not hold is an error that names it and the bundle, never another plug-in of the bundle. The
// whole text is the id: one that holds the plug-in's id and more (a NUL, a sign, a prefix, a
// line feed) names nothing, and the error shows it with its control characters escaped.
TEST (BundleTypes, NoIdLoadsTheFirstAndAnUnknownIdLoadsNothing)
{
    struct Expect
    {
        juce::File bundle;
        std::string id;
        juce::String name; // empty: the load fails
    };
    const auto synthId = vst3TypesIn (testplugins::synth()).front().uniqueId.toStdString();
    const auto gainId = vst3TypesIn (testplugins::gain()).front().uniqueId.toStdString();
    const auto jx10 = idOf (mdaBundle(), "mda JX10").toStdString();
    std::vector<Expect> cases = {
        { testplugins::synth(), {}, "KavraTestSynth" },
        { testplugins::synth(), synthId, "KavraTestSynth" },
        { testplugins::synth(), juce::String (synthId).toUpperCase().toStdString(),
          "KavraTestSynth" },
        { testplugins::synth(), std::string (8 - synthId.size(), '0') + synthId, "KavraTestSynth" },
        { testplugins::synth(), gainId, {} },
        { testplugins::synth(), "not-hex", {} },
        { testplugins::synth(), "123456789", {} },
        { testplugins::synth(), synthId + std::string ("\0zz", 3), {} },
        { testplugins::synth(), synthId + "\nQuor Rack: forged", {} },
        { testplugins::synth(), "0x" + synthId.substr (0, 6), {} },
        { testplugins::synth(), "+" + synthId.substr (0, 7), {} },
        { testplugins::synth(), " " + synthId.substr (0, 7), {} },
    };
    if (mdaBundle().isDirectory())
    {
        cases.push_back ({ mdaBundle(), {}, "mda Ambience" });
        cases.push_back ({ mdaBundle(), synthId, {} });
        cases.push_back ({ mdaBundle(), jx10, "mda JX10" });
        cases.push_back ({ mdaBundle(), jx10 + std::string ("\0zz", 3), {} });
    }
    for (const auto& c : cases)
    {
        const auto shown = kavra::rack::host::logSafe (c.id);
        SCOPED_TRACE (c.bundle.getFileName() + " id \"" + shown + "\"");
        auto result = instantiateStereoVst3 (testplugins::formats(), c.bundle, 44100.0, 512, c.id);
        if (c.name.isNotEmpty())
        {
            ASSERT_NE (result.instance, nullptr) << result.error;
            EXPECT_EQ (result.name, c.name);
            continue;
        }
        EXPECT_EQ (result.instance, nullptr);
        EXPECT_EQ (result.error,
                   "no plug-in with the id " + shown + " in " + c.bundle.getFullPathName());
        EXPECT_FALSE (result.error.containsAnyOf ("\n\r\x1b")) << result.error;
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

namespace
{

// One slot's "unique_id" as a set may hold it, and what the load makes of it.
struct OddId
{
    const char* name;
    juce::File bundle;
    nlohmann::json value;
    const char* loads; // the plug-in that loads; nullptr: the slot is unresolved
};

// A raw control character, or a line longer than a damaged file should make it.
bool unsafeLine (const juce::String& line)
{
    for (const auto c : line)
        if (c < 0x20 || c == 0x7f || (c >= 0x80 && c <= 0x9f))
            return true;
    return line.length() > 1000;
}

} // namespace

// Whatever one slot's "unique_id" holds, the set loads: text names the plug-in with exactly that
// id or none (the slot is then unresolved, kept and listed for the window), any other value
// names none: the plug-in of a bundle of one loads, a bundle of several leaves the slot
// unresolved. Every slot's trouble is one safe line in the log, and a second save and
// load keep every value as the set held it.
TEST_F (BundleSet, EveryKindOfUniqueIdLoadsTheSetAndIsToldSafely)
{
    using nlohmann::json;
    const auto synth = testplugins::synth();
    const auto synthId = idOf (synth, "KavraTestSynth").toStdString();
    std::vector<OddId> cases = {
        { "null", synth, nullptr, "KavraTestSynth" },
        { "a number", synth, 2762165398u, "KavraTestSynth" },
        { "empty", synth, "", "KavraTestSynth" },
        { "NUL inside", synth, synthId + std::string ("\0zz", 3), nullptr },
        { "line feed inside", synth, synthId + "\nQuor Rack: forged line", nullptr },
        { "ESC sequence", synth, "\x1b[2J\x1b]0;title\x07", nullptr },
        { "1 MB", synth, std::string (1024 * 1024, 'a'), nullptr },
        { "the synth's own", synth, synthId, "KavraTestSynth" },
    };
    if (mdaBundle().isDirectory())
    {
        const auto jx10 = idOf (mdaBundle(), "mda JX10").toStdString();
        cases.push_back ({ "JX10 and more", mdaBundle(), jx10 + std::string ("\0zz", 3), nullptr });
        cases.push_back ({ "JX10", mdaBundle(), jx10, "mda JX10" });
        cases.push_back ({ "a number in a collection", mdaBundle(), 7, nullptr });
    }
    ASSERT_LE (cases.size(), (size_t) quor::core::Rack::kTrackCount);

    json tracks = json::array();
    for (size_t t = 0; t < cases.size(); ++t)
        tracks.push_back ({ { "index", t },
                            { "voice",
                              { { "name", "Slot " + std::to_string (t) },
                                { "target_type", "VstInstrument" },
                                { "identity",
                                  { { "format", "vst3" },
                                    { "path", cases[t].bundle.getFullPathName().toStdString() },
                                    { "unique_id", cases[t].value } } } } } });
    const auto set = root / "Odd.quorrack";
    fs::create_directories (set);
    std::ofstream (set / "project.json") << json{ { "schema_version", 1 }, { "tracks", tracks } };

    auto chosen = testplugins::chosenTestPluginPaths();
    chosen["mda__bundle"] = mdaBundle().getFullPathName();
    const PluginCodeSources sources (chosen, juce::File(), juce::FileSearchPath());
    const auto loadInto = [&] (JucePluginHost& into, testplugins::LogCapture& log)
    {
        auto loaded = quor::project::load (set);
        JuceAudioEngine engine;
        log.clear();
        const auto report =
            plugin_state_io::reloadSlots (into, engine, loaded.project.rack, set, sources);
        return std::pair{ loaded, report };
    };

    for (const char* round : { "as written", "saved again" })
    {
        SCOPED_TRACE (round);
        JucePluginHost fresh;
        testplugins::LogCapture log;
        auto [loaded, report] = loadInto (fresh, log);

        for (const auto& line : log.lines())
            EXPECT_FALSE (unsafeLine (line)) << line.substring (0, 200);
        size_t unresolved = 0;
        for (size_t t = 0; t < cases.size(); ++t)
        {
            const auto& c = cases[t];
            SCOPED_TRACE (c.name);
            const auto track = (int) t;
            EXPECT_EQ (fresh.hasPlugin (track, kVoice), c.loads != nullptr);
            if (c.loads != nullptr && fresh.hasPlugin (track, kVoice))
            {
                EXPECT_EQ (fresh.slotInstance (track, kVoice)->getName(), c.loads);
            }
            const auto place = "track " + juce::String (t + 1) + ", voice";
            const bool listed = std::any_of (report.unresolved.begin(), report.unresolved.end(),
                                             [&] (const auto& slot)
                                             {
                                                 return kavra::rack::host::slotName (
                                                            slot.track, slot.slot) == place &&
                                                        slot.name == "Slot " + std::to_string (t);
                                             });
            EXPECT_EQ (listed, c.loads == nullptr) << place;
            unresolved += c.loads == nullptr ? 1 : 0;

            // One line about the slot when it is unresolved or its id was ignored; none when the
            // id loaded or was empty. An id that is text shows in one line, made safe.
            const auto about = "track " + juce::String (t + 1) + ", voice ";
            int lines = 0;
            for (const auto& line : log.lines())
                lines += line.contains (about) ? 1 : 0;
            EXPECT_EQ (lines, c.value.is_string() && c.loads != nullptr ? 0 : 1) << log.text();
            if (c.value.is_string() && c.loads == nullptr)
            {
                EXPECT_TRUE (log.contains ("Quor Rack: no plug-in with the id " +
                                           kavra::rack::host::logSafe (c.value.get<std::string>()) +
                                           " in " + c.bundle.getFullPathName()))
                    << log.text().substring (0, 2000);
            }
        }
        EXPECT_EQ (report.unresolved.size(), unresolved);
        EXPECT_FALSE (log.text().contains ("\nQuor Rack: forged line"));

        // Saved again: every slot, the unresolved ones too, keeps the value the set held.
        plugin_state_io::writeSlotStates (fresh, loaded.project.rack, set);
        quor::project::save (loaded, set);
        const auto written = json::parse (std::ifstream (set / "project.json"));
        for (size_t t = 0; t < cases.size(); ++t)
        {
            SCOPED_TRACE (cases[t].name);
            const auto& identity = written["tracks"][t]["voice"]["identity"];
            if (cases[t].value == "")
            {
                EXPECT_FALSE (identity.contains ("unique_id"));
                continue;
            }
            EXPECT_EQ (identity["unique_id"], cases[t].value);
        }
    }
}

// JX10 voices whose "unique_id" a hand edit turned into something other than text: the bundle
// holds 34 plug-ins and the set no longer says which, so no other one (its first is a reverb)
// is handed JX10's state. Each slot stays unresolved and listed; a save keeps the slot as read
// and its state file byte for byte, and writes no other file.
TEST_F (BundleSet, ANonTextIdInABundleOfSeveralLeavesTheSlotAndItsFileAlone)
{
    using nlohmann::json;
    if (!mdaBundle().isDirectory())
        GTEST_SKIP() << testplugins::referenceSkipReason (mdaBundle());
    const json values[] = { nullptr, 7, true, json::array ({ "jx10" }), json{ { "id", 1 } } };
    constexpr int kVoices = static_cast<int> (std::size (values));
    for (int t = 0; t < kVoices; ++t)
    {
        addVoice (t, mdaBundle(), idOf (mdaBundle(), "mda JX10"));
        host.setParameterValue (t, kVoice, "p1", 0.1f * (float) (t + 1));
    }
    const auto set = root / "Odd.quorrack";
    ASSERT_TRUE (plugin_state_io::writeSlotStates (host, rack, set).empty());
    quor::project::ProjectFile file;
    file.project.rack = rack;
    quor::project::save (file, set);

    auto document = json::parse (projectText ("Odd.quorrack"));
    for (int t = 0; t < kVoices; ++t)
        document["tracks"][t]["voice"]["identity"]["unique_id"] = values[t];
    std::ofstream (set / "project.json") << document.dump (2);
    std::map<std::string, std::string> states;
    for (const auto& entry : fs::directory_iterator (set / "plugin-states"))
        states[entry.path().filename().string()] = quor::testing::readFileBytes (entry.path());
    ASSERT_EQ (states.size(), (size_t) kVoices);

    auto loaded = quor::project::load (set);
    const auto asRead = loaded.project.rack;
    JucePluginHost fresh;
    JuceAudioEngine engine;
    const PluginCodeSources sources ({ { "mda__bundle", mdaBundle().getFullPathName() } },
                                     juce::File(), juce::FileSearchPath());
    testplugins::LogCapture log;
    const auto report =
        plugin_state_io::reloadSlots (fresh, engine, loaded.project.rack, set, sources);
    EXPECT_EQ (report.unresolved.size(), (size_t) kVoices);
    for (int t = 0; t < kVoices; ++t)
    {
        SCOPED_TRACE (values[t].dump());
        EXPECT_FALSE (fresh.hasPlugin (t, kVoice));
        EXPECT_TRUE (log.contains ("Quor Rack: unique_id " + juce::String (values[t].dump()) +
                                   " is not text and names none of the 34 plug-ins in " +
                                   mdaBundle().getFullPathName()))
            << log.text();
        EXPECT_TRUE (
            log.contains ("Quor Rack: plugin UNRESOLVED for track " + juce::String (t + 1) +
                          ", voice (" + mdaBundle().getFullPathName() + ") " +
                          juce::String::fromUTF8 ("\xe2\x80\x94") + " slot + state_ref preserved"))
            << log.text();
    }
    auto held = asRead;
    for (int t = 0; t < kVoices; ++t)
    {
        held.track (t).voice->stateHeld = true;
        held.track (t).voice->unloadedCause = loaded.project.rack.track (t).voice->unloadedCause;
        EXPECT_TRUE (juce::String (held.track (t).voice->unloadedCause).contains ("is not text"))
            << held.track (t).voice->unloadedCause;
    }
    EXPECT_EQ (loaded.project.rack, held)
        << "an unresolved slot is left as it was read, its file held";

    EXPECT_TRUE (plugin_state_io::writeSlotStates (fresh, loaded.project.rack, set).empty());
    quor::project::save (loaded, set);
    std::map<std::string, std::string> after;
    for (const auto& entry : fs::directory_iterator (set / "plugin-states"))
        after[entry.path().filename().string()] = quor::testing::readFileBytes (entry.path());
    EXPECT_TRUE (after == states) << "a state file changed, or another was written";
    const auto written = json::parse (projectText ("Odd.quorrack"));
    for (int t = 0; t < kVoices; ++t)
        EXPECT_EQ (written["tracks"][t]["voice"]["identity"]["unique_id"], values[t]);
}
