#include "JuceAudioEngine.h"
#include "JucePluginHost.h"
#include "PluginStateIO.h"
#include "TestPlugins.h"
#include "kavra/rack/host/FailureText.h"
#include "quor/core/FileError.h"
#include "quor/core/Rack.h"
#include "quor/project/ProjectFile.h"
#include "quor/testing/FileBytes.h"
#include "quor/testing/FileFaults.h"
#include "quor/testing/MessagePump.h"

#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <regex>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using quor::core::SlotKind;
using quor::core::SlotSelection;
using quor::core::TargetType;

namespace
{

const SlotSelection kVoice{ SlotKind::Voice, 0 };

quor::core::Slot pluginSlot (SlotKind kind, const juce::File& file)
{
    quor::core::Slot slot;
    slot.kind = kind;
    slot.targetType = kind == SlotKind::Voice ? TargetType::VstInstrument : TargetType::VstFx;
    slot.identityFormat = "vst3";
    slot.identityPath = file.getFullPathName().toStdString();
    return slot;
}

std::vector<std::string> stateFiles (const fs::path& set)
{
    std::vector<std::string> names;
    if (fs::exists (set / "plugin-states"))
        for (const auto& entry : fs::directory_iterator (set / "plugin-states"))
            names.push_back (entry.path().filename().string());
    std::sort (names.begin(), names.end());
    return names;
}

} // namespace

class StateFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = fs::path (temp.getFile().getFullPathName().toStdString());
        fs::create_directories (root);
    }

    void addVoice (int track, const juce::File& file)
    {
        rack.track (track).voice = pluginSlot (SlotKind::Voice, file);
        ASSERT_TRUE (host.loadSlotVst3 (track, kVoice, file, name, descriptors));
    }

    void addEffect (int track, const juce::File& file)
    {
        auto& chain = rack.track (track).fx;
        chain.push_back (pluginSlot (SlotKind::Fx, file));
        ASSERT_TRUE (host.loadSlotVst3 (track, { SlotKind::Fx, (int) chain.size() - 1 }, file, name,
                                        descriptors));
    }

    juce::TemporaryFile temp;
    fs::path root;
    JucePluginHost host;
    quor::core::Rack rack;
    std::string name;
    std::vector<quor::core::ParameterDescriptor> descriptors;
};

TEST_F (StateFiles, EveryLoadedSlotGetsANamedFileAndKeepsItsName)
{
    addVoice (2, testplugins::synth());
    addEffect (2, testplugins::gain());
    addEffect (2, testplugins::gain());
    const auto set = root / "A.quorrack";

    EXPECT_TRUE (plugin_state_io::writeSlotStates (host, rack, set).empty());
    const auto& track = rack.track (2);
    const std::regex hex32 ("[0-9a-f]{32}\\.vststate");
    EXPECT_EQ (track.voice->stateRef.substr (0, 6), "voice-");
    EXPECT_TRUE (std::regex_match (track.voice->stateRef.substr (6), hex32));
    for (const auto& fx : track.fx)
    {
        EXPECT_EQ (fx.stateRef.substr (0, 3), "fx-");
        EXPECT_TRUE (std::regex_match (fx.stateRef.substr (3), hex32));
    }
    const auto files = stateFiles (set);
    EXPECT_EQ (files.size(), 3u);

    const auto before = rack;
    EXPECT_TRUE (plugin_state_io::writeSlotStates (host, rack, set).empty());
    EXPECT_EQ (rack, before);
    EXPECT_EQ (stateFiles (set), files);
}

TEST_F (StateFiles, BadOrRepeatedNamesGetFreshOnesAndNothingEscapesTheFolder)
{
    addVoice (0, testplugins::synth());
    addVoice (1, testplugins::synth());
    addVoice (2, testplugins::synth());
    addVoice (3, testplugins::synth());
    rack.track (0).voice->stateRef = "../escape.vststate";
    rack.track (1).voice->stateRef = "shared.vststate";
    rack.track (2).voice->stateRef = "shared.vststate";
    rack.track (3).voice->stateRef = "/tmp/absolute.vststate";
    const auto set = root / "B.quorrack";

    EXPECT_TRUE (plugin_state_io::writeSlotStates (host, rack, set).empty());
    EXPECT_FALSE (fs::exists (root / "B.quorrack" / "escape.vststate"));
    EXPECT_FALSE (fs::exists (root / "escape.vststate"));
    EXPECT_EQ (rack.track (1).voice->stateRef, "shared.vststate");
    std::set<std::string> names;
    for (int t = 0; t < 4; ++t)
    {
        const auto& ref = rack.track (t).voice->stateRef;
        EXPECT_TRUE (plugin_state_io::isBareFileName (ref)) << ref;
        names.insert (ref);
    }
    EXPECT_EQ (names.size(), 4u);
    EXPECT_EQ (stateFiles (set).size(), 4u);
}

// The state file of an effect kept past the chain limit belongs to the set: no loaded slot
// takes its name, a save in place leaves it, a save into a new folder copies it there, and
// one missing from the old folder is nothing to copy.
TEST_F (StateFiles, AKeptEffectsStateFileStaysWithTheSet)
{
    addVoice (0, testplugins::synth());
    rack.track (0).voice->stateRef = "fx-kept.vststate"; // as a hand-made set might name it
    const auto set = root / "K.quorrack";
    quor::testing::writeFileBytes (set / "plugin-states" / "fx-kept.vststate", "kept state");
    const std::vector<std::string> kept{ "fx-kept.vststate", "fx-gone.vststate" };

    EXPECT_TRUE (plugin_state_io::writeSlotStates (host, rack, set, {}, kept).empty());
    EXPECT_NE (rack.track (0).voice->stateRef, "fx-kept.vststate");
    EXPECT_EQ (quor::testing::readFileBytes (set / "plugin-states" / "fx-kept.vststate"),
               "kept state");

    const auto copy = root / "L.quorrack";
    EXPECT_TRUE (plugin_state_io::writeSlotStates (host, rack, copy, set, kept).empty());
    EXPECT_EQ (quor::testing::readFileBytes (copy / "plugin-states" / "fx-kept.vststate"),
               "kept state");
    EXPECT_EQ (stateFiles (copy), stateFiles (set));
}

// Something at a state file's name that is not a regular file stays as it is: the slot's state
// goes under a fresh name.
TEST_F (StateFiles, AFolderLinkOrFifoAtAStateNameStaysAndTheStateGoesBeside)
{
    const auto set = root / "C.quorrack";
    const auto states = set / "plugin-states";
    fs::create_directories (states / "folder.vststate" / "inside");
    fs::create_symlink (root / "elsewhere", states / "link.vststate");
    ASSERT_EQ (::mkfifo ((states / "fifo.vststate").c_str(), 0644), 0);
    const char* names[] = { "folder.vststate", "link.vststate", "fifo.vststate" };
    for (int t = 0; t < 3; ++t)
    {
        addVoice (t, testplugins::synth());
        rack.track (t).voice->stateRef = names[t];
    }

    testplugins::LogCapture log;
    EXPECT_TRUE (plugin_state_io::writeSlotStates (host, rack, set).empty()) << log.text();
    for (int t = 0; t < 3; ++t)
    {
        const auto& ref = rack.track (t).voice->stateRef;
        EXPECT_TRUE (std::regex_match (ref, std::regex ("voice-[0-9a-f]{32}\\.vststate"))) << ref;
        EXPECT_TRUE (fs::is_regular_file (states / ref));
    }
    EXPECT_TRUE (fs::is_directory (states / "folder.vststate" / "inside"));
    EXPECT_TRUE (fs::is_symlink (states / "link.vststate"));
    EXPECT_FALSE (fs::exists (root / "elsewhere"));
    EXPECT_TRUE (fs::is_fifo (states / "fifo.vststate"));
}

// A state that cannot be written, or a file of an effect not loaded here that cannot be
// carried into a new folder, is returned with its cause and logged; the file at its name, if
// any, stays as it was.
TEST_F (StateFiles, AFailedWriteOrCopyIsReturnedWithItsCause)
{
    using namespace quor::testing;
    addVoice (4, testplugins::synth());
    const auto old = root / "Old.quorrack";
    ASSERT_TRUE (plugin_state_io::writeSlotStates (host, rack, old).empty());
    writeFileBytes (old / "plugin-states" / "kept.vststate", std::string (256 * 1024, 'k'));

    const struct
    {
        const char* name;
        bool kept; // the kept effect's file is carried, else the voice's state is written
        // Makes the fault on the set's folder after `prepare` filled it; null when it cannot.
        std::function<std::shared_ptr<void> (const fs::path& set,
                                             const std::function<void()>& prepare)>
            fault;
        int cause;
        const char* logged;
    } cases[] = {
        { "a full disk", false,
          [] (const fs::path& set, const std::function<void()>& prepare)
          {
              auto disk = std::make_shared<SmallDisk> (set, 256 * 1024);
              if (!disk->mounted())
                  return std::shared_ptr<void>();
              prepare();
              disk->fill (0);
              return std::shared_ptr<void> (disk);
          },
          ENOSPC, "failed to write plugin state for track 5, voice" },
        { "a read-only file system", false,
          [] (const fs::path& set, const std::function<void()>& prepare)
          {
              prepare();
              auto mount = std::make_shared<ReadOnlyMount> (set);
              return mount->mounted() ? std::shared_ptr<void> (mount) : nullptr;
          },
          EROFS, "failed to write plugin state for track 5, voice" },
        { "a file-size limit", true,
          [] (const fs::path&, const std::function<void()>& prepare)
          {
              prepare();
              return std::make_shared<ScopedFileSizeLimit> (64 * 1024);
          },
          EFBIG, "failed to copy the plugin state of a plug-in not loaded here" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto set = root / "New.quorrack";
        fs::remove_all (set);
        fs::create_directories (set);
        const auto voiceFile = set / "plugin-states" / rack.track (4).voice->stateRef;
        const auto fault = c.fault (set, [&] { writeFileBytes (voiceFile, "before"); });
        if (fault == nullptr)
        {
            std::cout << "[ skipped  ] " << c.name << ": cannot mount here; run as root\n";
            continue;
        }
        JucePluginHost none;
        quor::core::Rack empty;
        testplugins::LogCapture log;
        const auto failures =
            c.kept ? plugin_state_io::writeSlotStates (none, empty, set, old, { "kept.vststate" })
                   : plugin_state_io::writeSlotStates (host, rack, set);
        const auto file = c.kept ? std::string ("kept.vststate") : rack.track (4).voice->stateRef;
        ASSERT_EQ (failures.size(), 1u);
        EXPECT_EQ (failures[0].file, file);
        EXPECT_EQ (failures[0].cause.value(), c.cause) << failures[0].cause.message();
        EXPECT_EQ (failures[0].kind, plugin_state_io::StateWriteFailure::Kind::notWritten);
        EXPECT_TRUE (log.contains ("Quor Rack: " + juce::String (c.logged) + " (" + file +
                                   "): " + quor::core::fileErrorText (failures[0].cause)))
            << log.text();
        EXPECT_EQ (readFileBytes (voiceFile), "before");
    }
}

namespace
{
bool chownAll (const fs::path& folder, uid_t user, gid_t group)
{
    bool ok = ::lchown (folder.c_str(), user, group) == 0;
    for (const auto& entry : fs::recursive_directory_iterator (folder))
        ok = ::lchown (entry.path().c_str(), user, group) == 0 && ok;
    return ok;
}
} // namespace

// The file of a plug-in not loaded here, carried from the set's previous folder into a new one:
// when it does not arrive, the failure says whether that folder is gone (renamed or removed
// since the set was opened) or the file there could not be read, and the log names the folder.
// A file the previous folder does not hold is nothing to carry.
TEST_F (StateFiles, AFileThatCannotBeCarriedSaysWhetherItsFolderIsGoneOrItCouldNotBeRead)
{
    using Kind = plugin_state_io::StateWriteFailure::Kind;
    const auto old = root / "Old.quorrack";
    const auto kept = old / "plugin-states" / "kept.vststate";
    const auto gone = "the set's folder " + old.string() +
                      " is gone: cannot carry the plugin state of a plug-in not loaded here";
    const struct
    {
        const char* name;
        std::function<void()> fault;
        bool asNobody; // root reads any file: the carry runs as the user nobody
        std::optional<Kind> kind;
        int cause;
        std::string logged; // the log line before the file's name
    } cases[] = {
        { "the folder renamed", [&] { fs::rename (old, root / "Renamed.quorrack"); }, false,
          Kind::folderGone, ENOENT, gone },
        { "the folder removed", [&] { fs::remove_all (old); }, false, Kind::folderGone, ENOENT,
          gone },
        // Someone else's file: the user may neither read it nor link it (fs.protected_hardlinks);
        // a file of their own goes along as a hard link.
        { "someone else's file not readable", [&] { fs::permissions (kept, fs::perms::none); },
          true, Kind::notRead, EACCES,
          "failed to read the plugin state of a plug-in not loaded here in " + old.string() },
        { "the file missing", [&] { fs::remove (kept); }, false, std::nullopt, 0, "" },
        { "the file there", [] {}, false, std::nullopt, 0, "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        for (const auto& entry : fs::directory_iterator (root))
            fs::remove_all (entry.path());
        quor::testing::writeFileBytes (kept, "kept state");
        const auto set = root / "New.quorrack";
        c.fault();
        std::optional<quor::testing::ScopedUnprivileged> nobody;
        if (c.asNobody)
        {
            ASSERT_TRUE (
                chownAll (root, quor::testing::nobodyUserId(), quor::testing::nobodyGroupId()));
            ASSERT_EQ (::lchown (kept.c_str(), 0, 0), 0);
            nobody.emplace();
            if (!nobody->active())
            {
                std::cout << "[ skipped  ] " << c.name << ": not root, cannot act as nobody\n";
                continue;
            }
        }
        JucePluginHost none;
        quor::core::Rack empty;
        testplugins::LogCapture log;
        const auto failures =
            plugin_state_io::writeSlotStates (none, empty, set, old, { "kept.vststate" });
        nobody.reset();
        if (!c.kind)
        {
            EXPECT_TRUE (failures.empty()) << failures.front().cause.message();
            EXPECT_EQ (fs::exists (set / "plugin-states" / "kept.vststate"), fs::exists (kept));
            continue;
        }
        ASSERT_EQ (failures.size(), 1u);
        EXPECT_EQ (failures[0].file, "kept.vststate");
        EXPECT_EQ (failures[0].kind, *c.kind);
        EXPECT_EQ (failures[0].cause.value(), c.cause) << failures[0].cause.message();
        EXPECT_TRUE (log.contains ("Quor Rack: " + c.logged + " (kept.vststate): " +
                                   quor::core::fileErrorText (failures[0].cause)))
            << log.text();
        EXPECT_FALSE (fs::exists (set / "plugin-states" / "kept.vststate"));
    }
}

TEST_F (StateFiles, AChangedParameterSurvivesSaveAndReloadIntoAFreshHost)
{
    addVoice (6, testplugins::synth());
    addEffect (6, testplugins::gain());
    host.setParameterValue (6, kVoice, "p6", 0.8f);                // beyond the described eight
    host.setParameterValue (6, kVoice, "p1", 0.25f);               // one of the eight
    host.setParameterValue (6, { SlotKind::Fx, 0 }, "p0", 0.125f); // effect gain
    const auto set = root / "D.quorrack";
    plugin_state_io::writeSlotStates (host, rack, set);
    quor::project::ProjectFile file;
    file.project.rack = rack;
    quor::project::save (file, set);

    auto loaded = quor::project::load (set);
    JucePluginHost fresh;
    JuceAudioEngine engine;
    testplugins::LogCapture log;
    plugin_state_io::reloadSlots (fresh, engine, loaded.project.rack, set,
                                  testplugins::chosenTestPlugins());

    EXPECT_FLOAT_EQ (fresh.loaded (6, kVoice)->paramsByIndexId.at ("p6")->getValue(), 0.8f);
    EXPECT_FLOAT_EQ (fresh.currentSlotValues (6, { SlotKind::Fx, 0 }).at ("p0"), 0.125f);
    EXPECT_FLOAT_EQ (loaded.project.rack.track (6).voice->parameters.at ("p1"), 0.25f);
    EXPECT_EQ (loaded.project.rack.track (6).voice->parameters.size(), 8u);
    ASSERT_NE (engine.currentGraph(), nullptr);
    EXPECT_EQ (engine.currentGraph()->tracks[6].chain.size(), 2u);
    EXPECT_TRUE (log.contains ("Quor Rack: multi-track graph rebuilt"));
}

// Track 1 holds the synth and three gains, track 2 the synth; the second gain's file is one its
// plug-in refuses by throwing. The reload stops there and says so: the voice and the first gain
// are restored and hold nothing, the gain that threw keeps its plug-in and holds its file, the
// slots after it are not loaded and hold theirs, and the graph of what loaded is published.
TEST_F (StateFiles, AReloadStopsAtAPlugInThatThrowsAndHoldsOnlyWhatWasNotRestored)
{
    addVoice (0, testplugins::synth());
    for (int j = 0; j < 3; ++j)
        addEffect (0, testplugins::gain());
    addVoice (1, testplugins::synth());
    host.setParameterValue (0, { SlotKind::Fx, 0 }, "p0", 0.25f);
    const auto set = root / "T.quorrack";
    plugin_state_io::writeSlotStates (host, rack, set);
    std::ofstream (set / "plugin-states" / rack.track (0).fx[1].stateRef, std::ios::binary)
        << testplugins::throwingGainState();

    JucePluginHost fresh;
    JuceAudioEngine engine;
    testplugins::LogCapture log;
    const auto report =
        plugin_state_io::reloadSlots (fresh, engine, rack, set, testplugins::chosenTestPlugins());
    ASSERT_TRUE (report.stopped.has_value());
    EXPECT_EQ (kavra::rack::host::slotName (report.stopped->track, report.stopped->slot),
               "track 1, effect 2");
    EXPECT_EQ (report.stopped->what, "KavraTestGain refuses this state");
    EXPECT_EQ (report.stopped->notLoaded, 2u);
    EXPECT_TRUE (log.text().contains ("Quor Rack: plugin threw for track 1, effect 2"))
        << log.text();

    const auto& track = rack.track (0);
    EXPECT_FALSE (track.voice->stateHeld);
    EXPECT_FALSE (track.fx[0].stateHeld) << "restored whole, yet held";
    EXPECT_FLOAT_EQ (fresh.currentSlotValues (0, { SlotKind::Fx, 0 }).at ("p0"), 0.25f);
    EXPECT_TRUE (track.fx[1].stateHeld);
    EXPECT_TRUE (fresh.hasPlugin (0, { SlotKind::Fx, 1 }));
    EXPECT_TRUE (track.fx[2].stateHeld);
    EXPECT_FALSE (fresh.hasPlugin (0, { SlotKind::Fx, 2 }));
    EXPECT_TRUE (rack.track (1).voice->stateHeld);
    EXPECT_FALSE (fresh.hasPlugin (1, kVoice));
    ASSERT_NE (engine.currentGraph(), nullptr);
    EXPECT_EQ (engine.currentGraph()->tracks[0].chain.size(), 3u) << "what loaded is silent";
}

TEST_F (StateFiles, AnUnresolvedPluginKeepsItsSlotAndItsStateFile)
{
    addVoice (1, testplugins::synth());
    addVoice (9, testplugins::synth());
    const auto set = root / "E.quorrack";
    plugin_state_io::writeSlotStates (host, rack, set);
    const auto gone = (root / "Gone.vst3").string();
    rack.track (9).voice->identityPath = gone;
    // The slot stays as it was, its file held until a plug-in is loaded into it.
    auto kept = *rack.track (9).voice;
    kept.stateHeld = true;
    kept.unloadedCause = "Gone.vst3 was not found"; // for its line on the pages

    JucePluginHost fresh;
    JuceAudioEngine engine;
    {
        testplugins::LogCapture log;
        const auto report = plugin_state_io::reloadSlots (fresh, engine, rack, set,
                                                          testplugins::chosenTestPlugins());
        EXPECT_TRUE (log.contains (
            juce::String ("Quor Rack: plugin UNRESOLVED for track 10, voice (") + gone + ") " +
            juce::String::fromUTF8 ("\xe2\x80\x94") + " slot + state_ref preserved"));
        // Listed for the window by the name the set gives, here none: the file it names.
        ASSERT_EQ (report.unresolved.size(), 1u);
        const auto& unresolved = report.unresolved.front();
        EXPECT_EQ (kavra::rack::host::slotName (unresolved.track, unresolved.slot),
                   "track 10, voice");
        EXPECT_EQ (unresolved.name, "Gone.vst3");
        EXPECT_EQ (unresolved.why.cause, kavra::rack::host::LoadCause::notFound);
        EXPECT_TRUE (report.unrestored.empty());
    }
    EXPECT_EQ (*rack.track (9).voice, kept);
    EXPECT_TRUE (fresh.hasPlugin (1, kVoice));
    EXPECT_FALSE (fresh.hasPlugin (9, kVoice));

    // Saved again in place, and saved as a new set: the unresolved slot's file goes along.
    const auto filesBefore = stateFiles (set);
    EXPECT_TRUE (plugin_state_io::writeSlotStates (fresh, rack, set).empty());
    EXPECT_EQ (stateFiles (set), filesBefore);
    EXPECT_EQ (*rack.track (9).voice, kept);

    const auto copy = root / "F.quorrack";
    EXPECT_TRUE (plugin_state_io::writeSlotStates (fresh, rack, copy, set).empty());
    EXPECT_TRUE (fs::exists (copy / "plugin-states" / kept.stateRef));
    EXPECT_EQ (stateFiles (copy), filesBefore);
}

// A set saved by Kavra holds a state file that the user may no longer read, of a plug-in that is
// not found: saved as a new set, the file goes along byte for byte (a hard link, which needs no
// read permission), and the save reports nothing missing.
TEST_F (StateFiles, AStateTheUserMayNotReadIsCarriedIntoANewSet)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "not root: cannot save as a user who may not read the file";
    addVoice (0, testplugins::synth());
    const auto set = root / "U.quorrack";
    ASSERT_TRUE (plugin_state_io::writeSlotStates (host, rack, set).empty());
    const auto ref = rack.track (0).voice->stateRef;
    const auto bytes = quor::testing::readFileBytes (set / "plugin-states" / ref);
    // The user's own file, which they made unreadable (a file of someone else's the system
    // lets no one link: fs.protected_hardlinks).
    fs::permissions (set / "plugin-states" / ref, fs::perms::none);
    ASSERT_EQ (::chown ((set / "plugin-states" / ref).c_str(), quor::testing::nobodyUserId(),
                        quor::testing::nobodyGroupId()),
               0);
    for (const auto& folder : { root, set, set / "plugin-states" })
        fs::permissions (folder, fs::perms::all);
    rack.track (0).voice->identityPath = (root / "Gone.vst3").string();
    JucePluginHost unloaded;
    const auto copy = root / "V.quorrack";

    {
        const quor::testing::ScopedUnprivileged nobody;
        ASSERT_TRUE (nobody.active());
        EXPECT_TRUE (plugin_state_io::writeSlotStates (unloaded, rack, copy, set).empty());
    }
    EXPECT_EQ (stateFiles (copy), std::vector<std::string>{ ref });
    EXPECT_EQ (fs::status (copy / "plugin-states" / ref).permissions(), fs::perms::none);
    EXPECT_EQ (quor::testing::readFileBytes (copy / "plugin-states" / ref), bytes);
}

TEST_F (StateFiles, AStateRefThatNamesAPathIsIgnoredOnLoad)
{
    addVoice (0, testplugins::synth());
    const auto set = root / "G.quorrack";
    host.setParameterValue (0, kVoice, "p2", 0.7f);
    const auto outside = root / "outside.vststate";
    ASSERT_TRUE (host.saveSlotState (0, kVoice, juce::File (outside.string())));
    rack.track (0).voice->stateRef = "../outside.vststate";
    fs::create_directories (set / "plugin-states");

    JucePluginHost fresh;
    JuceAudioEngine engine;
    testplugins::LogCapture log;
    plugin_state_io::reloadSlots (fresh, engine, rack, set, testplugins::chosenTestPlugins());
    EXPECT_TRUE (fresh.hasPlugin (0, kVoice));
    EXPECT_FLOAT_EQ (fresh.currentSlotValues (0, kVoice).at ("p2"), 0.0f) << "state not read";
    EXPECT_EQ (rack.track (0).voice->stateRef, "../outside.vststate") << "slot kept";
    EXPECT_TRUE (log.text().contains ("ignored state_ref for track 1, voice"));
}

// A set saved with the JUCE test instrument and effect before hidden parameters were left out
// of the described eight (tests/data/old-juce-set.quorrack; the plug-in paths are filled in
// here). It loads with the same ids, names and values: nothing in it changes. The effect's
// row has since lost the bypass that JUCE's wrapper adds (p2); the set keeps its value, and the
// id still reaches the plug-in.
TEST_F (StateFiles, ASetSavedBeforeHiddenParametersWereLeftOutLoadsUnchanged)
{
    const auto set = root / "old-juce-set.quorrack";
    fs::copy (fs::path (KAVRA_TEST_DATA_DIR) / "old-juce-set.quorrack", set,
              fs::copy_options::recursive);
    const juce::File projectFile ((set / "project.json").string());
    ASSERT_TRUE (projectFile.replaceWithText (
        projectFile.loadFileAsString()
            .replace ("@KavraTestSynth@", testplugins::synth().getFullPathName())
            .replace ("@KavraTestGain@", testplugins::gain().getFullPathName())));

    auto loaded = quor::project::load (set);
    const auto asSaved = loaded.project.rack;
    JucePluginHost fresh;
    JuceAudioEngine engine;
    plugin_state_io::reloadSlots (fresh, engine, loaded.project.rack, set,
                                  testplugins::chosenTestPlugins());

    EXPECT_EQ (loaded.project.rack, asSaved) << "the values read back are the saved ones";
    const struct
    {
        SlotSelection slot;
        std::vector<std::string> names;
    } slots[] = {
        { kVoice,
          { "Level", "Attack", "Release", "Octave", "Pan", "Macro 1", "Macro 2", "Macro 3" } },
        { { SlotKind::Fx, 0 }, { "Gain", "Invert" } },
    };
    for (const auto& s : slots)
    {
        const auto described = fresh.describe (1, s.slot);
        ASSERT_EQ (described.size(), s.names.size());
        for (size_t i = 0; i < described.size(); ++i)
        {
            EXPECT_EQ (described[i].id, "p" + std::to_string (i));
            EXPECT_EQ (described[i].displayName, s.names[i]);
        }
    }
    EXPECT_FLOAT_EQ (fresh.loaded (1, kVoice)->paramsByIndexId.at ("p6")->getValue(), 0.8f);
    EXPECT_EQ (loaded.project.rack.track (1).fx[0].parameters.at ("p2"), 0.0f);
    EXPECT_EQ (fresh.loaded (1, { SlotKind::Fx, 0 })->paramsByIndexId.count ("p2"), 1u);
}

// A name read from a set is kept up to the longest a file name may be (its temporary file
// beside it fits too); a longer one names no file that could be written and is replaced.
TEST_F (StateFiles, AStateRefTooLongToWriteBesideGetsAFreshName)
{
    addVoice (0, testplugins::synth());
    addVoice (1, testplugins::synth());
    const std::string tooLong = std::string (247, 'x') + ".vststate"; // 256 bytes
    const std::string roomy = std::string (246, 'y') + ".vststate";   // 255 bytes
    rack.track (0).voice->stateRef = tooLong;
    rack.track (1).voice->stateRef = roomy;
    const auto set = root / "H.quorrack";

    testplugins::LogCapture log;
    EXPECT_TRUE (plugin_state_io::writeSlotStates (host, rack, set).empty()) << log.text();
    const auto& fresh = rack.track (0).voice->stateRef;
    EXPECT_TRUE (std::regex_match (fresh, std::regex ("voice-[0-9a-f]{32}\\.vststate"))) << fresh;
    EXPECT_EQ (rack.track (1).voice->stateRef, roomy);
    EXPECT_EQ (stateFiles (set), (std::vector<std::string>{ fresh, roomy }));
}

// What shows that a file was left alone: its kind, permissions, identity and change times, and
// the bytes of a small regular file.
std::string untouched (const fs::path& file)
{
    struct stat info
    {
    };
    if (::lstat (file.c_str(), &info) != 0)
        return "gone";
    auto print = std::to_string (info.st_mode) + " " + std::to_string (info.st_ino) + " " +
                 std::to_string (info.st_size) + " " + std::to_string (info.st_mtim.tv_nsec) + " " +
                 std::to_string (info.st_ctim.tv_sec) + "." + std::to_string (info.st_ctim.tv_nsec);
    if (S_ISREG (info.st_mode) && info.st_size < (1 << 20))
        print += " " + quor::testing::readFileBytes (file);
    return print;
}

// A state file that is there but cannot be restored: the plug-in keeps its fresh state, the
// log names the slot and the reason, and the reason comes back for the window. The file is held:
// the slot keeps its name and the values the set gives it, a save with a changed value leaves
// the file as it was and writes no other, and the set loads it as before. A file the user may
// not read gives back its sound once the permission is given back.
TEST_F (StateFiles, AStateThatCannotBeRestoredIsReportedAndNeverWrittenOver)
{
    addVoice (0, testplugins::synth());
    host.setParameterValue (0, kVoice, "p2", 0.7f);
    const auto good = root / "good.vststate";
    ASSERT_TRUE (host.saveSlotState (0, kVoice, juce::File (good.string())));
    const auto goodSize = fs::file_size (good);
    fs::permissions (root, fs::perms::others_exec, fs::perm_options::add);

    const struct
    {
        const char* name;
        std::function<void (const fs::path& file)> make;
        const char* reason;        // "" when it is restored
        bool unprivileged = false; // loaded as a user without root's right to read any file
    } cases[] = {
        { "a whole state", [&] (const fs::path& f) { fs::copy_file (good, f); }, "" },
        { "too large",
          [] (const fs::path& f)
          {
              std::ofstream (f.string()).put ('x');
              fs::resize_file (f, JucePluginHost::kMaxStateFileBytes + 1); // sparse
          },
          "larger than 256 MB" },
        { "a link to a whole state", [&] (const fs::path& f) { fs::create_symlink (good, f); },
          "it is a symbolic link, not a plain file" },
        { "a FIFO", [] (const fs::path& f) { ASSERT_EQ (::mkfifo (f.c_str(), 0644), 0); },
          "it is a FIFO, not a plain file" },
        { "a folder", [] (const fs::path& f) { fs::create_directories (f / "inside"); },
          "it is a folder, not a plain file" },
        { "empty", [] (const fs::path& f) { std::ofstream (f.string()).flush(); },
          "empty or damaged" },
        { "cut short",
          [&] (const fs::path& f)
          {
              fs::copy_file (good, f);
              fs::resize_file (f, goodSize / 2);
          },
          "empty or damaged" },
        { "without read permission",
          [&] (const fs::path& f)
          {
              fs::copy_file (good, f);
              fs::permissions (f, fs::perms::none);
          },
          "it could not be opened (permission denied)", true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto set = root / (std::string (c.name) + ".quorrack");
        const auto file = set / "plugin-states" / "voice.vststate";
        fs::create_directories (set / "plugin-states");
        fs::permissions (set, fs::perms::others_exec, fs::perm_options::add);
        c.make (file);
        const auto before = untouched (file);
        quor::core::Rack loaded;
        loaded.track (3).voice = pluginSlot (SlotKind::Voice, testplugins::synth());
        loaded.track (3).voice->stateRef = "voice.vststate";
        loaded.track (3).voice->parameters = { { "p2", 0.7f }, { "p9", 0.5f } };

        JucePluginHost fresh;
        JuceAudioEngine engine;
        testplugins::LogCapture log;
        std::vector<plugin_state_io::UnrestoredState> problems;
        const auto reload = [&] (JucePluginHost& into)
        {
            const quor::testing::ScopedUnprivileged nobody;
            if (c.unprivileged && !nobody.active())
                return false;
            problems = plugin_state_io::reloadSlots (into, engine, loaded, set,
                                                     testplugins::chosenTestPlugins())
                           .unrestored;
            return true;
        };
        if (!reload (fresh))
        {
            std::cout << "[ skipped  ] " << c.name << ": not root, cannot run as nobody\n";
            continue;
        }
        ASSERT_TRUE (fresh.hasPlugin (3, kVoice));
        const bool restored = *c.reason == 0;
        EXPECT_FLOAT_EQ (fresh.currentSlotValues (3, kVoice).at ("p2"), restored ? 0.7f : 0.0f);
        EXPECT_EQ (loaded.track (3).voice->stateRef, "voice.vststate");
        EXPECT_EQ (loaded.track (3).voice->stateHeld, !restored);
        if (restored)
        {
            EXPECT_TRUE (problems.empty());
            EXPECT_FALSE (log.text().contains ("plugin state not restored"));
            continue;
        }
        ASSERT_EQ (problems.size(), 1u);
        const auto reason = kavra::rack::host::notRestoredReason (problems[0]);
        EXPECT_EQ (kavra::rack::host::slotName (problems[0].track, problems[0].slot),
                   "track 4, voice");
        EXPECT_TRUE (reason.contains (c.reason)) << reason;
        EXPECT_TRUE (log.text().contains (
            "Quor Rack: plugin state not restored for track 4, voice (voice.vststate): "))
            << log.text();
        EXPECT_FLOAT_EQ (loaded.track (3).voice->parameters.at ("p2"), 0.7f)
            << "a fresh plug-in's values are not the set's";

        // Saved unchanged: the held file is as it was, and no other file appears.
        std::vector<plugin_state_io::SetAsideFile> setAside;
        ASSERT_TRUE (
            plugin_state_io::writeSlotStates (fresh, loaded, set, {}, {}, &setAside).empty());
        EXPECT_EQ (untouched (file), before);
        EXPECT_EQ (stateFiles (set), std::vector<std::string>{ "voice.vststate" });
        EXPECT_EQ (loaded.track (3).voice->stateRef, "voice.vststate");
        EXPECT_TRUE (loaded.track (3).voice->stateHeld);
        EXPECT_TRUE (setAside.empty());

        // Saved with a changed value: the changed sound goes under a new name, which the set
        // then plays, and the held file is as it was.
        fresh.setParameterValue (3, kVoice, "p2", 0.25f);
        ASSERT_TRUE (
            plugin_state_io::writeSlotStates (fresh, loaded, set, {}, {}, &setAside).empty());
        EXPECT_EQ (untouched (file), before);
        const auto newRef = loaded.track (3).voice->stateRef;
        EXPECT_NE (newRef, "voice.vststate");
        EXPECT_FALSE (loaded.track (3).voice->stateHeld);
        auto expected = std::vector<std::string>{ "voice.vststate", newRef };
        std::sort (expected.begin(), expected.end());
        EXPECT_EQ (stateFiles (set), expected);
        ASSERT_EQ (setAside.size(), 1u);
        EXPECT_EQ (kavra::rack::host::setAsideLine (setAside[0]),
                   "track 4, voice: its file voice.vststate, which was not restored, is left as "
                   "it was, and the changed sound is saved as " +
                       juce::String (newRef));
        JucePluginHost again;
        ASSERT_TRUE (reload (again));
        EXPECT_TRUE (problems.empty());
        EXPECT_FLOAT_EQ (again.currentSlotValues (3, kVoice).at ("p2"), 0.25f);
        EXPECT_FALSE (loaded.track (3).voice->stateHeld);
    }
}

// What a save does with a held slot whose plug-in's state moves as it plays: the note-queue
// plug-in, whose state counts the blocks it ran, as track 2's voice with its file cut short.
// Opened, played and left alone, its file is carried by every save, however its state moved.
// Then the musician turns a knob, or, with its editor shown, the plug-in reports that its state
// changed beyond its parameters (a sysEx message sent to it): the next save sets the file aside
// as it was and writes the new sound under a new name.
TEST_F (StateFiles, AHeldPlugInWhoseStateMovesAsItPlaysKeepsItsFileUntilTheMusicianActs)
{
    const struct
    {
        const char* name;
        std::function<void (JucePluginHost&, juce::AudioPluginInstance&)> act;
    } cases[] = {
        { "a knob", [] (JucePluginHost& h, juce::AudioPluginInstance& i)
          { h.setParameterValue (1, kVoice, "p0", 1.0f - i.getParameters()[0]->getValue()); } },
        { "a change it reports while its editor is shown",
          [] (JucePluginHost& h, juce::AudioPluginInstance& i)
          {
              h.editorShown (i);
              juce::MidiBuffer sysEx;
              const juce::uint8 data[] = { 0x7d, 0x01 };
              sysEx.addEvent (juce::MidiMessage::createSysExMessage (data, 2), 0);
              testplugins::playOnAudioThread (i, 1, sysEx);
              EXPECT_TRUE (quor::testing::pumpMessagesUntil (
                  [&h] { return h.soundChangedSinceHeld (1, kVoice); }, 5000));
              h.editorHidden (i);
          } },
    };
    auto paths = testplugins::chosenTestPluginPaths();
    paths["kavra-tests__kavratestnotequeue"] = testplugins::noteQueue().getFullPathName();
    const PluginCodeSources sources (paths, juce::File(), juce::FileSearchPath());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto set = root / (std::string (c.name) + ".quorrack");
        quor::core::Rack saved;
        saved.track (1).voice = pluginSlot (SlotKind::Voice, testplugins::noteQueue());
        ASSERT_TRUE (host.loadSlotVst3 (1, kVoice, testplugins::noteQueue(), name, descriptors));
        testplugins::playOnAudioThread (*host.slotInstance (1, kVoice), 10);
        ASSERT_TRUE (plugin_state_io::writeSlotStates (host, saved, set).empty());
        const auto ref = saved.track (1).voice->stateRef;
        const auto file = set / "plugin-states" / ref;
        fs::resize_file (file, fs::file_size (file) / 2);
        const auto before = untouched (file);

        JucePluginHost opened;
        JuceAudioEngine engine;
        auto rack = saved;
        const auto report = plugin_state_io::reloadSlots (opened, engine, rack, set, sources);
        ASSERT_EQ (report.unrestored.size(), 1u);
        ASSERT_TRUE (rack.track (1).voice->stateHeld);
        auto& plugIn = *opened.slotInstance (1, kVoice);

        // Played and untouched: its state counts other blocks at every save, and the file stays.
        std::vector<plugin_state_io::SetAsideFile> setAside;
        for (int round = 0; round < 3; ++round)
        {
            testplugins::playOnAudioThread (plugIn, 40);
            quor::testing::pumpMessagesFor (50);
            ASSERT_TRUE (
                plugin_state_io::writeSlotStates (opened, rack, set, {}, {}, &setAside).empty());
            EXPECT_EQ (untouched (file), before) << "round " << round;
            EXPECT_EQ (stateFiles (set), std::vector<std::string>{ ref }) << "round " << round;
            EXPECT_EQ (rack.track (1).voice->stateRef, ref);
            EXPECT_TRUE (rack.track (1).voice->stateHeld);
            EXPECT_TRUE (setAside.empty()) << kavra::rack::host::setAsideLine (setAside[0]);
        }

        // The musician's act: the file is set aside as it was, the new sound saved.
        c.act (opened, plugIn);
        testplugins::playOnAudioThread (plugIn, 40);
        ASSERT_TRUE (
            plugin_state_io::writeSlotStates (opened, rack, set, {}, {}, &setAside).empty());
        const auto newRef = rack.track (1).voice->stateRef;
        EXPECT_NE (newRef, ref);
        EXPECT_FALSE (rack.track (1).voice->stateHeld);
        EXPECT_EQ (untouched (file), before);
        auto expected = std::vector<std::string>{ ref, newRef };
        std::sort (expected.begin(), expected.end());
        EXPECT_EQ (stateFiles (set), expected);
        ASSERT_EQ (setAside.size(), 1u);
        EXPECT_EQ (kavra::rack::host::setAsideLine (setAside[0]),
                   "track 2, voice: its file " + juce::String (ref) +
                       ", which was not restored, is left as it was, and the "
                       "changed sound is saved as " +
                       juce::String (newRef));
    }
}

namespace
{

constexpr auto kMaxState = JucePluginHost::kMaxStateFileBytes;
const SlotSelection kFirstEffect{ SlotKind::Fx, 0 };

// Sets the big-state effect's state to `bytes` bytes (its parameters: KiB, then bytes).
void setStateSize (JucePluginHost& host, int track, std::uint64_t bytes)
{
    host.setParameterValue (track, kFirstEffect, "p0", (float) (bytes / 1024) / 262144.0f);
    host.setParameterValue (track, kFirstEffect, "p1", (float) (bytes % 1024) / 1023.0f);
}

// The largest plug-in state whose blob, as the host hands it over, is no larger than `limit`.
// The blob is the plug-in's state and a few bytes of its wrapper's (`extra`), encoded as JUCE's
// base64 text ("<size>.<six bits a character>") inside a fixed XML frame: measured once at a
// small size, the rest is arithmetic, so no blob near the limit is made to find it.
std::uint64_t largestStateUnder (JucePluginHost& host, int track, std::uint64_t limit)
{
    constexpr std::uint64_t small = 3000;
    setStateSize (host, track, small);
    juce::MemoryBlock blob;
    host.slotInstance (track, kFirstEffect)->getStateInformation (blob);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    EXPECT_NE (xml, nullptr);
    if (xml == nullptr)
        return 0;
    const auto encoded = xml->getChildByName ("IComponent")->getAllSubText();
    const auto extra =
        (std::uint64_t) encoded.upToFirstOccurrenceOf (".", false, false).getLargeIntValue() -
        small;
    const auto encodedSize = [&] (std::uint64_t state)
    {
        const auto component = state + extra;
        return juce::String ((juce::uint64) component).length() + 1 + (component * 8 + 5) / 6;
    };
    const auto frame = blob.getSize() - encodedSize (small);
    auto state = (limit - frame) * 6 / 8;
    while (frame + encodedSize (state) > limit)
        --state;
    while (frame + encodedSize (state + 1) <= limit)
        ++state;
    return state;
}

std::uint64_t bytesUnder (const fs::path& folder)
{
    std::uint64_t bytes = 0;
    for (const auto& entry : fs::recursive_directory_iterator (folder))
        if (entry.is_regular_file())
            bytes += entry.file_size();
    return bytes;
}

} // namespace

// A state as large as a set holds saves and comes back whole, and reopening and saving the set
// again keeps that one file: the set never grows. A state one byte larger would be a file no
// load reads: the save returns it as a failure that names the slot and the size, writes nothing
// for it and leaves the file there as it was. The hosts here hold 4 MB, where the application's
// hold 256 MB: the same code meets its limit without handling hundreds of megabytes.
TEST_F (StateFiles, TheLargestStateSavesAndRestoresAndALargerOneFailsTheSave)
{
    EXPECT_EQ (JucePluginHost().maxStateBytes(), std::uint64_t{ 256 } * 1024 * 1024);
    constexpr std::uint64_t kLimit = 4 * 1024 * 1024;
    JucePluginHost small (kLimit);
    quor::core::Rack big;
    big.track (3).fx.push_back (pluginSlot (SlotKind::Fx, testplugins::bigState()));
    ASSERT_TRUE (small.loadSlotVst3 (3, kFirstEffect, testplugins::bigState(), name, descriptors));
    const auto largest = largestStateUnder (small, 3, kLimit);
    setStateSize (small, 3, largest);
    const auto values = small.currentSlotValues (3, kFirstEffect);
    const auto set = root / "Big.quorrack";
    {
        const auto failures = plugin_state_io::writeSlotStates (small, big, set);
        ASSERT_TRUE (failures.empty()) << failures[0].cause.message();
    }
    quor::project::ProjectFile file;
    file.project.rack = big;
    quor::project::save (file, set);
    const auto stateName = big.track (3).fx[0].stateRef;
    const auto stateFile = set / "plugin-states" / stateName;
    const auto size = fs::file_size (stateFile);
    std::cout << "[ figure   ] the largest state under " << kLimit << " bytes: " << largest
              << " bytes, its file " << size << " bytes\n";
    EXPECT_LE (size, kLimit);
    EXPECT_GE (size, kLimit - 2) << "the state is not the largest a set holds";

    auto chosen = testplugins::chosenTestPluginPaths();
    chosen["kavra-tests__kavratestbigstate"] = testplugins::bigState().getFullPathName();
    const PluginCodeSources sources (chosen, juce::File(), juce::FileSearchPath());
    std::uint64_t setBytes = 0;
    for (int round = 1; round <= 3; ++round)
    {
        SCOPED_TRACE ("open and save " + std::to_string (round));
        auto loaded = quor::project::load (set);
        JucePluginHost fresh (kLimit);
        JuceAudioEngine engine;
        const auto report =
            plugin_state_io::reloadSlots (fresh, engine, loaded.project.rack, set, sources);
        EXPECT_TRUE (report.unrestored.empty())
            << kavra::rack::host::notRestoredReason (report.unrestored[0]);
        ASSERT_TRUE (fresh.hasPlugin (3, kFirstEffect));
        EXPECT_EQ (fresh.currentSlotValues (3, kFirstEffect), values) << "not restored whole";
        EXPECT_TRUE (plugin_state_io::writeSlotStates (fresh, loaded.project.rack, set).empty());
        quor::project::save (loaded, set);
        EXPECT_EQ (stateFiles (set), std::vector<std::string>{ stateName });
        EXPECT_EQ (fs::file_size (stateFile), size);
        // The first save after a load adds the plug-in's values to the slot; nothing after it.
        if (round > 1)
        {
            EXPECT_EQ (bytesUnder (set), setBytes);
        }
        setBytes = bytesUnder (set);
    }

    setStateSize (small, 3, largest + 1);
    testplugins::LogCapture log;
    const auto failures = plugin_state_io::writeSlotStates (small, big, set);
    ASSERT_EQ (failures.size(), 1u);
    EXPECT_EQ (failures[0].file, stateName);
    EXPECT_EQ (kavra::rack::host::slotName (failures[0].track, failures[0].slot),
               "track 4, effect 1");
    EXPECT_GT (failures[0].stateBytes, kLimit);
    EXPECT_LE (failures[0].stateBytes, kLimit + 3);
    EXPECT_EQ (failures[0].cause, std::errc::file_too_large);
    EXPECT_TRUE (log.contains ("Quor Rack: plugin state for track 4, effect 1 not written (" +
                               juce::String (stateName) + "): it is " +
                               kavra::rack::host::megabytes (failures[0].stateBytes) +
                               ", more than a set holds"))
        << log.text();
    EXPECT_EQ (fs::file_size (stateFile), size);
    EXPECT_EQ (stateFiles (set), std::vector<std::string>{ stateName });
}
