// Files of a set or of the library that are not regular files of it: a symbolic link (to a
// file, to a folder, a loop), a FIFO or a device node, put where the set's project.json, its
// plugin-states folder or a state file lives, or where a library preset's state file or an
// artwork lives. The application's own actions must refuse or skip each one with their ordinary
// answer, never wait on it, and never open anything outside the set or the library.
//
// What was opened is not taken from the code's word: the program runs with a recorder
// preloaded (tests/support/open-recorder) that writes down where every opened descriptor
// really leads, and each case reads what was opened while it ran.

#include "../actions/ActionsFixture.h"
#include "quor/testing/JuceTestRun.h"
#include "quor/testing/LogCapture.h"
#include "quor/ui/CardPaint.h"
#include "ui/browser/LibraryAccess.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

namespace
{
namespace fs = std::filesystem;
using namespace actionstest;

enum class Placement
{
    linkToFile,
    linkToFolder,
    linkLoop,
    fifo,
    device
};

enum class Position
{
    projectFile,
    pluginStatesFolder,
    setStateFile,
    presetState,
    artwork
};

const char* nameOf (Placement p)
{
    const char* names[] = { "LinkToFile", "LinkToFolder", "LinkLoop", "Fifo", "Device" };
    return names[static_cast<int> (p)];
}

const char* nameOf (Position p)
{
    const char* names[] = { "ProjectJson", "PluginStates", "StateFile", "PresetState", "Artwork" };
    return names[static_cast<int> (p)];
}

constexpr const char* kStateRef = "voice-1.vststate";
constexpr const char* kPresetRef = "plugin-states/preset.state";
constexpr const char* kArtRef = "assets/plugins/kavra__synth.png";

// What the recorder wrote, one line per open: "<type> <real path>".
std::vector<std::string> recordedSince (std::uintmax_t offset)
{
    std::ifstream in (std::getenv ("KAVRA_OPEN_RECORD"));
    in.seekg (static_cast<std::streamoff> (offset));
    std::vector<std::string> lines;
    for (std::string line; std::getline (in, line);)
        lines.push_back (line);
    return lines;
}

std::uintmax_t recordSize()
{
    std::error_code error;
    const auto size = fs::file_size (std::getenv ("KAVRA_OPEN_RECORD"), error);
    return error ? 0 : size;
}

std::string bytesOf (const fs::path& file)
{
    std::ifstream in (file, std::ios::binary);
    return { std::istreambuf_iterator<char> (in), {} };
}

class Placements
    : public ActionsTest
    , public ::testing::WithParamInterface<std::tuple<Position, Placement>>
{
protected:
    void SetUp() override
    {
        ActionsTest::SetUp();
        ::alarm (90); // a read that waits on a FIFO ends the program here
        root = home.getFullPathName().toStdString();
        outside = root / "outside";
        set = root / "Sets" / "Hostile.quorrack";
        library = root / "Library";
        fs::create_directories (outside / "dir");
        writeOutsideFiles();
    }

    void TearDown() override
    {
        ::alarm (0);
        ActionsTest::TearDown();
    }

    // Outside the set and the library, under every name a link may lead to: files a reader
    // must never see (a set, a loud synth state, a picture).
    void writeOutsideFiles()
    {
        ASSERT_TRUE (main->pluginLoader().loadSlotFromFile (15, kVoice, testplugins::synth()));
        const auto state = outside / "dir" / kStateRef;
        const auto saveState = [&]
        { return model->host.saveSlotState (15, kVoice, juce::File (state.string())); };
        ASSERT_TRUE (saveState());
        const auto freshState = bytesOf (state);
        model->host.setParameterValue (15, kVoice, "p0", kOutsideLevel);
        // The plug-in takes the change into its state with a later audio block, which a loaded
        // machine can delay: the outside state must really differ from a fresh synth's, or a
        // set's own fresh state would look like it.
        testsupport::pumpMessagesUntil (
            [&] { return saveState() && bytesOf (state) != freshState; }, 10000);
        ASSERT_NE (bytesOf (state), freshState) << "the synth never took the outside level in";
        model->host.removeVoiceSlot (15);
        outsideState = bytesOf (state);
        fs::copy_file (state, outside / "dir" / "preset.state");
        std::ofstream (outside / "dir" / "project.json") << R"({"name": "Outside"})";

        juce::Image picture (juce::Image::RGB, 8, 8, true);
        juce::FileOutputStream png (juce::File ((outside / "dir" / "kavra__synth.png").string()));
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (picture, png));
    }

    // Puts the placement at `at`; false (with the reason in errno) when the system refuses.
    static bool place (Placement placement, const fs::path& at, const fs::path& outsideDir)
    {
        std::error_code error;
        switch (placement)
        {
            case Placement::linkToFile:
                fs::create_symlink (outsideDir / at.filename(), at, error);
                return !error;
            case Placement::linkToFolder:
                fs::create_directory_symlink (outsideDir, at, error);
                return !error;
            case Placement::linkLoop:
                fs::create_symlink (at, at, error);
                return !error;
            case Placement::fifo:
                return ::mkfifo (at.c_str(), 0600) == 0;
            case Placement::device:
                return ::mknod (at.c_str(), S_IFCHR | 0600, makedev (1, 3)) == 0;
        }
        return false;
    }

    void placeOrSkip (const fs::path& at)
    {
        const auto placement = std::get<1> (GetParam());
        fs::create_directories (at.parent_path());
        if (!place (placement, at, outside / "dir"))
        {
            if (placement == Placement::device && errno == EPERM)
                GTEST_SKIP() << "this system does not let the test make a device node";
            FAIL() << "cannot place it: " << std::strerror (errno);
        }
    }

    // A saved set whose track 0 voice is the synth with its state in plugin-states.
    void writeSet()
    {
        loadVoice (0);
        main->saveSetTo (juce::File (set.string()));
        ASSERT_EQ (track (0).voice->stateRef.rfind ("voice-", 0), 0u);
        fs::rename (set / "plugin-states" / track (0).voice->stateRef,
                    set / "plugin-states" / kStateRef);
        auto text = bytesOf (set / "project.json");
        const auto at = text.find (track (0).voice->stateRef);
        text.replace (at, track (0).voice->stateRef.size(), kStateRef);
        std::ofstream (set / "project.json") << text;
        model->host.clear();
        rack() = quor::core::Rack();
    }

    float voiceLevel() { return model->host.currentSlotValues (0, kVoice).at ("p0"); }

    static quor::library::BrowserCard presetCard()
    {
        return synthPresetCard ("Hostile", kPresetRef);
    }

    static constexpr float kOutsideLevel = 0.9f;
    fs::path root, outside, set, library;
    std::string outsideState;
};

// Every file of the set after a save: none holds the outside state, none is a link but
// `keptLink` (empty for none).
void expectOnlyOwnFilesIn (const fs::path& set, const std::string& outsideState,
                           const fs::path& keptLink)
{
    for (const auto& entry : fs::recursive_directory_iterator (set))
    {
        SCOPED_TRACE (entry.path().string());
        EXPECT_EQ (entry.is_symlink(), entry.path() == keptLink);
        if (entry.is_symlink())
            continue; // never followed
        if (entry.is_regular_file())
        {
            EXPECT_NE (bytesOf (entry.path()), outsideState) << "an outside file was copied in";
        }
    }
}

TEST_P (Placements, AreRefusedOrSkippedWithoutOpeningAnythingOutside)
{
    const auto [position, placement] = GetParam();
    if (position == Position::projectFile || position == Position::pluginStatesFolder ||
        position == Position::setStateFile)
        writeSet();
    if (HasFatalFailure())
        return;

    const fs::path at = position == Position::projectFile          ? set / "project.json"
                        : position == Position::pluginStatesFolder ? set / "plugin-states"
                        : position == Position::setStateFile ? set / "plugin-states" / kStateRef
                        : position == Position::presetState  ? library / kPresetRef
                                                             : library / kArtRef;
    fs::remove_all (at);
    placeOrSkip (at);
    if (IsSkipped() || HasFatalFailure())
        return;
    // A link where the set names a state file is held by the slot: every save keeps it as the
    // same link, never followed.
    const bool keptLink = position == Position::setStateFile && fs::is_symlink (at);
    const auto linkTarget = keptLink ? fs::read_symlink (at) : fs::path();

    const auto start = recordSize();
    quor::testing::LogCapture log;
    switch (position)
    {
        case Position::projectFile:
            main->loadSetFrom (juce::File (set.string()));
            EXPECT_TRUE (log.contains (juce::String ("Quor Rack load failed: no project.json in ") +
                                       set.string()))
                << log.text();
            EXPECT_FALSE (rack().track (0).voice.has_value()) << "nothing of a set was read";
            break;
        case Position::pluginStatesFolder:
        case Position::setStateFile:
            main->loadSetFrom (juce::File (set.string()));
            ASSERT_TRUE (model->host.hasPlugin (0, kVoice)) << log.text();
            EXPECT_NE (voiceLevel(), kOutsideLevel) << "the outside state reached the plug-in";
            // The slot keeps naming the entry and holds it: no save ever writes there.
            EXPECT_EQ (track (0).voice->stateRef, kStateRef);
            EXPECT_TRUE (track (0).voice->stateHeld);
            break;
        case Position::presetState:
            loadVoice (0);
            main->pluginLoader().doLoadPreset (
                presetCard(), quor::ui::stateFileFor (juce::File (library.string()), presetCard()),
                {});
            EXPECT_EQ (main->pluginLoader().presetBrowserStatus(), "Missing sidecar.");
            EXPECT_NE (voiceLevel(), kOutsideLevel);
            break;
        case Position::artwork:
            EXPECT_FALSE (
                quor::ui::cardpaint::loadCardImage (juce::File (library.string()), kArtRef)
                    .isValid());
            break;
    }

    // Saving over such a set works, and copies nothing from outside into it; but a save that
    // would leave behind the state file the set names, found through a plugin-states folder
    // that is a link, fails whole naming it (a save never writes through that link).
    std::error_code unreachable;
    const bool namedFileOutside =
        position == Position::pluginStatesFolder &&
        fs::is_regular_file (set / "plugin-states" / kStateRef, unreachable);
    if (namedFileOutside)
    {
        main->saveSetTo (juce::File (set.string()));
        EXPECT_TRUE (log.text().contains (juce::String ("save failed: The set names 1 plug-in "
                                                        "state that ") +
                                          set.string() +
                                          " holds but the save would leave behind: "
                                          "plugin-states/" +
                                          kStateRef))
            << log.text();
        EXPECT_TRUE (fs::is_symlink (set / "plugin-states"));
    }
    else if (position != Position::presetState && position != Position::artwork)
    {
        main->saveSetTo (juce::File (set.string()));
        EXPECT_FALSE (log.text().contains ("save failed")) << log.text();
        EXPECT_TRUE (fs::is_regular_file (fs::symlink_status (set / "project.json")));
        expectOnlyOwnFilesIn (set, outsideState, keptLink ? at : fs::path());
        if (keptLink)
        {
            EXPECT_TRUE (fs::is_symlink (at));
            EXPECT_EQ (fs::read_symlink (at), linkTarget);
        }
    }

    const auto outsidePrefix = outside.string() + "/";
    const auto homePrefix = root.string() + "/";
    for (const auto& line : recordedSince (start))
    {
        SCOPED_TRACE (line);
        const auto path = line.substr (line.find (' ') + 1);
        EXPECT_NE ((path + "/").rfind (outsidePrefix, 0), 0u) << "opened outside";
        const bool special = line.rfind ("fifo ", 0) == 0 || line.rfind ("chr ", 0) == 0 ||
                             line.rfind ("blk ", 0) == 0;
        EXPECT_FALSE (special && path.rfind (homePrefix, 0) == 0) << "opened a special file";
    }
}

INSTANTIATE_TEST_SUITE_P (
    SetAndLibrary, Placements,
    ::testing::Combine (::testing::Values (Position::projectFile, Position::pluginStatesFolder,
                                           Position::setStateFile, Position::presetState,
                                           Position::artwork),
                        ::testing::Values (Placement::linkToFile, Placement::linkToFolder,
                                           Placement::linkLoop, Placement::fifo,
                                           Placement::device)),
    [] (const auto& info)
    {
        return std::string (nameOf (std::get<0> (info.param))) + "_" +
               nameOf (std::get<1> (info.param));
    });

// The recorder itself: an open through a link is recorded at the link's target, so the checks
// above would see a read that followed one.
TEST_F (ActionsTest, TheRecorderSeesWhereAnOpenThroughALinkLeads)
{
    const fs::path base = home.getFullPathName().toStdString();
    std::ofstream (base / "target") << "x";
    fs::create_symlink (base / "target", base / "link");
    const auto start = recordSize();
    std::ifstream (base / "link").get();
    const auto lines = recordedSince (start);
    EXPECT_NE (std::find (lines.begin(), lines.end(), "file " + (base / "target").string()),
               lines.end());
}

// Runs the program again with the recorder preloaded when it was started without it.
void runUnderTheRecorder (char** argv)
{
    if (std::getenv ("KAVRA_OPEN_RECORD") != nullptr)
        return;
    char record[] = "/tmp/kavra-open-record-XXXXXX";
    const int fd = ::mkstemp (record);
    if (fd >= 0)
        ::close (fd);
    ::setenv ("KAVRA_OPEN_RECORD", record, 1);
    ::setenv ("LD_PRELOAD", KAVRA_OPEN_RECORDER, 1);
    ::execv ("/proc/self/exe", argv);
    std::perror ("cannot start under the open recorder");
    std::exit (1);
}

int runWithFormats()
{
    const testplugins::ScopedFormats formats;
    return RUN_ALL_TESTS();
}
} // namespace

int main (int argc, char** argv)
{
    runUnderTheRecorder (argv);
    const int result = quor::testing::runWithJuce (argc, argv, runWithFormats);
    ::unlink (std::getenv ("KAVRA_OPEN_RECORD"));
    return result;
}
