/*
 * Tests for save(), which writes a ProjectFile into a set folder. Fixed sets built by the helpers
 * are saved and compared byte for byte with golden files in the test data folder, then loaded back
 * and compared by value. Other cases check the folder layout and the handling of non-finite
 * numbers and invalid UTF-8. They also check that failed, interrupted or forced-fault saves leave
 * the old project.json whole and no temporary files behind. The last test checks the form of
 * generated project ids.
 */
#include "quor/core/RackController.h"
#include "quor/project/ProjectFile.h"
#include "quor/testing/FileBytes.h"
#include "quor/testing/FileFaults.h"
#include "quor/testing/GoldenFile.h"
#include "quor/testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <limits>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

using namespace quor;
using namespace quor::project;
using namespace quor::testing;
namespace fs = std::filesystem;

namespace
{
// Counts entries directly in folder whose names contain ".tmp" anywhere. Files in sub-folders are
// not counted.
int temporaryFilesIn (const fs::path& folder)
{
    int count = 0;
    for (const auto& entry : fs::directory_iterator (folder))
        count += entry.path().filename().string().find (".tmp") != std::string::npos ? 1 : 0;
    return count;
}

// A golden file of this folder's tests/data.
fs::path golden (const std::string& name)
{
    // The test data folder comes from a macro that the build defines.
    return fs::path (KAVRA_TEST_DATA_DIR) / name;
}

ProjectFile newSet()
{
    ProjectFile file;
    file.project.name = "Untitled set";
    file.project.origin = "quor-rack";
    // A fixed id keeps the written file byte-identical to the golden file. A generated id would
    // differ on each run.
    file.project.projectId = "0f1e2d3c-4b5a-4968-8776-a5b4c3d2e1f0";
    return file;
}

ProjectFile busySet()
{
    auto file = newSet();
    // The non-ASCII name checks that UTF-8 text is written and read back unchanged.
    file.project.name = "Live at Ünterhaus";
    file.project.pairedProjectId = "11111111-2222-4333-8444-555555555555";
    auto& rack = file.project.rack;
    rack.setSelectedTrack (2);

    auto& t2 = rack.track (2);
    t2.name = "Bass";
    t2.muted = true;
    t2.selectedPage = 1;
    core::Slot voice;
    voice.kind = core::SlotKind::Voice;
    voice.name = "Sine Synth";
    voice.targetType = core::TargetType::VstInstrument;
    voice.identityFormat = "vst3";
    voice.identityPath = "/usr/lib/vst3/Sine Synth.vst3";
    voice.stateRef = "t2-voice.state";
    voice.presetName = "Deep";
    voice.templateRef = "tmpl-1";
    // 1/3 has no short decimal form, so the golden file pins how floats are formatted.
    voice.parameters = { { "p0", 0.7f }, { "p1", 0.25f }, { "p2", 1.0f / 3.0f } };
    t2.voice = voice;
    core::Slot fx;
    fx.kind = core::SlotKind::Fx;
    fx.name = "Gain";
    fx.targetType = core::TargetType::VstFx;
    fx.bypassed = true;
    fx.parameters = { { "p0", 0.1f } };
    // Two identical effect slots check that duplicates are written as separate entries.
    t2.fx = { fx, fx };
    t2.selection = { core::SlotKind::Fx, 1 };

    auto& t5 = rack.track (5);
    core::Slot input;
    input.kind = core::SlotKind::Voice;
    input.targetType = core::TargetType::AudioInput;
    input.inputDevice = "Scarlett";
    input.inputChannelBase = 2;
    t5.voice = input;
    t5.soloed = true;

    file.snapshots.hasA = true;
    file.snapshots.a = { { 2, { core::SlotKind::Voice, 0 }, "p0", 0.7f, false },
                         { 2, { core::SlotKind::Fx, 1 }, "p0", 0.1f, true } };
    file.snapshots.hasB = true;
    file.snapshots.b = { { 2, { core::SlotKind::Voice, 0 }, "p0", 0.2f, false } };
    file.snapshots.morph = 0.3f;
    file.unknownKeys["zz_future"] = { { "nested", { 1, 2, 3 } } };
    return file;
}
// Three plug-ins of one bundle: two named by their ids, one from before ids were kept.
ProjectFile bundleSet()
{
    auto file = newSet();
    file.project.name = "Collection";
    const auto voiceOf = [] (const std::string& name, const std::string& uniqueId)
    {
        core::Slot voice;
        voice.name = name;
        voice.targetType = core::TargetType::VstInstrument;
        voice.identityFormat = "vst3";
        voice.identityPath = "/usr/lib/vst3/mda-vst3.vst3";
        voice.identityUniqueId = uniqueId;
        return voice;
    };
    file.project.rack.track (0).voice = voiceOf ("mda JX10", "a4a3cc96");
    file.project.rack.track (1).voice = voiceOf ("mda DX10", "a4d859dc");
    // An empty unique id is saved without the key, as for sets written before ids were kept.
    file.project.rack.track (2).voice = voiceOf ("mda Ambience", "");
    return file;
}

// What a load and a save of project.json write, for sets saved by earlier versions.
void rewriteSet (const fs::path& from, const fs::path& to)
{
    // Copies the old file into its own folder, loads it, saves it to a second folder and copies
    // the result out. The source file is never touched.
    TemporaryFolder read, written;
    fs::copy_file (from, read.path() / "project.json");
    save (load (read.path()), written.path());
    fs::copy_file (written.path() / "project.json", to);
}

// The busy set with both sides captured again by a source that reads the effects before the
// voice: B with every slot read, then A with the voice unread, so A keeps the voice's entry
// from the side it had, after what was read.
ProjectFile capturedSet()
{
    auto file = busySet();
    // The controller works on the busy set's rack. The pair is restored first, so the captures
    // below start from both sides as busySet left them.
    core::RackController controller{ file.project.rack, nullptr };
    controller.snapshots.restore (file.snapshots.a, true, file.snapshots.b, true,
                                  file.snapshots.morph);
    const core::SlotSelection voice{ core::SlotKind::Voice, 0 }, fx0{ core::SlotKind::Fx, 0 },
        fx1{ core::SlotKind::Fx, 1 };
    core::SnapshotCapture read;
    // The lambda captures read by reference and returns a copy on each call, so setting read
    // before each apply changes what that capture sees.
    controller.setCaptureSource ([&read] { return read; });

    // Effects come before the voice here, and that order is what the golden file keeps.
    read = { { { 2, fx1, "p0", 0.4f, true },
               { 2, fx0, "p0", 0.5f, false },
               { 2, voice, "p1", 0.25f, false },
               { 2, voice, "p0", 0.6f, false } },
             {} };
    controller.apply (core::CaptureSnapshot{ core::SnapshotSlot::B });
    // The second list names the voice as a slot that was not read.
    read = { { { 2, fx1, "p0", 0.9f, true }, { 2, fx0, "p0", 0.3f, false } }, { { 2, voice } } };
    controller.apply (core::CaptureSnapshot{ core::SnapshotSlot::A });

    const auto& pair = controller.snapshots;
    // The controller's pair replaces the file's snapshots, so the save writes what the captures
    // produced.
    file.snapshots = { pair.hasA(), pair.hasB(), pair.sideA(), pair.sideB(), pair.morph() };
    return file;
}
} // namespace

TEST (ProjectSave, NewRackMatchesTheGoldenFileAndLaysOutTheFolder)
{
    TemporaryFolder tmp;
    const auto folder = tmp.path() / "New.quorrack";
    save (newSet(), folder);

    // The three sub-folders are created by the save itself, not by the test.
    expectMatchesGolden (readFileBytes (folder / "project.json"), golden ("new-rack.project.json"));
    for (const char* sub : { "plugin-states", "thumbnails", "templates" })
        EXPECT_TRUE (fs::is_directory (folder / sub)) << sub;
    EXPECT_EQ (temporaryFilesIn (folder), 0);
}

TEST (ProjectSave, BusySetMatchesTheGoldenFileAndReadsBackEqual)
{
    TemporaryFolder tmp;
    const auto folder = tmp.path() / "Busy.quorrack";
    const auto file = busySet();
    save (file, folder);
    expectMatchesGolden (readFileBytes (folder / "project.json"), golden ("busy-set.project.json"));

    const auto loaded = load (folder);
    // Project, snapshots and unknown keys are compared one by one after the load.
    EXPECT_EQ (loaded.project, file.project);
    EXPECT_EQ (loaded.snapshots, file.snapshots);
    EXPECT_EQ (loaded.unknownKeys, file.unknownKeys);
}

// A side is stored in the order it was captured: the effects the source read before the voice
// stay before it, and what a side kept for an unread slot follows the capture.
TEST (ProjectSave, SnapshotSidesAreWrittenInCaptureOrder)
{
    TemporaryFolder tmp;
    const auto folder = tmp.path() / "Captured.quorrack";
    const auto file = capturedSet();
    save (file, folder);
    expectMatchesGolden (readFileBytes (folder / "project.json"),
                         golden ("captured-set.project.json"));
    EXPECT_EQ (load (folder).snapshots, file.snapshots);
}

// A slot names which plug-in of its bundle by "unique_id" in its identity, written only when
// known; the slot without one is written as every set was before.
TEST (ProjectSave, PlugInsOfOneBundleKeepTheirIdsAndReadBackEqual)
{
    TemporaryFolder tmp;
    const auto folder = tmp.path() / "Collection.quorrack";
    const auto file = bundleSet();
    save (file, folder);
    expectMatchesGolden (readFileBytes (folder / "project.json"),
                         golden ("bundle-set.project.json"));
    EXPECT_EQ (load (folder).project, file.project);
}

// Sets saved before plug-ins were named by id load unchanged and are saved byte for byte as
// they were.
TEST (ProjectSave, SetsSavedBeforeIdsWereKeptRewriteByteForByte)
{
    for (const char* name : { "new-rack.project.json", "busy-set.project.json" })
    {
        SCOPED_TRACE (name);
        // Golden files of sets without ids must survive a load and a save byte for byte.
        expectRewritesUnchanged (golden (name), rewriteSet);
    }
}

TEST (ProjectSave, ExistingContentOfTheSubFoldersIsLeftAlone)
{
    TemporaryFolder tmp;
    const auto folder = tmp.path() / "Keep.quorrack";
    writeFileBytes (folder / "plugin-states" / "a.state", "state bytes");
    save (newSet(), folder);
    // The save creates missing sub-folders without clearing existing ones.
    EXPECT_EQ (readFileBytes (folder / "plugin-states" / "a.state"), "state bytes");
}

TEST (ProjectSave, NonFiniteNumbersAreNeverWrittenAsNull)
{
    TemporaryFolder tmp;
    auto file = newSet();
    core::Slot voice;
    // NaN and infinity cannot be written as JSON numbers.
    voice.parameters = { { "good", 0.5f },
                         { "nan", std::numeric_limits<float>::quiet_NaN() },
                         { "inf", std::numeric_limits<float>::infinity() } };
    file.project.rack.track (0).voice = voice;
    file.snapshots.hasA = true;
    file.snapshots.a = { { 0, {}, "nan", std::numeric_limits<float>::quiet_NaN(), false } };
    file.snapshots.morph = std::numeric_limits<float>::infinity();
    save (file, tmp.path());

    const auto text = readFileBytes (tmp.path() / "project.json");
    // Every line holding "null" is checked by its first quoted key, so none of the numeric fields
    // was written as null.
    std::istringstream lines (text);
    for (std::string line; std::getline (lines, line);)
    {
        if (line.find ("null") == std::string::npos)
            continue;
        const auto key = line.substr (line.find ('"') + 1);
        const auto name = key.substr (0, key.find ('"'));
        for (const char* number : { "good", "nan", "inf", "value", "morph" })
            EXPECT_NE (name, number) << line;
    }
    const auto doc = nlohmann::json::parse (text);
    // Non-finite parameters are left out of the map.
    EXPECT_EQ (doc["tracks"][0]["voice"]["parameters"], nlohmann::json ({ { "good", 0.5 } }));
    EXPECT_TRUE (doc["snapshots"]["a"]["params"].empty());
    // A non-finite entry is dropped from side A, and an infinite morph is written as 0.
    EXPECT_EQ (doc["snapshots"]["morph"], 0.0);
}

namespace
{
// What a save threw: a plain error's text, or a file-system error's path and cause.
std::string saveError (const ProjectFile& file, const fs::path& folder)
{
    try
    {
        save (file, folder);
    }
    catch (const fs::filesystem_error& e)
    {
        // The path and the system's message give a stable text to compare with the expected
        // strings below.
        return e.path1().string() + " (" + std::strerror (e.code().value()) + ")";
    }
    catch (const std::runtime_error& e)
    {
        return e.what();
    }
    return "saved";
}
} // namespace

TEST (ProjectSave, InvalidUtf8FailsBeforeAnythingIsWritten)
{
    TemporaryFolder tmp;
    const auto folder = tmp.path() / "Old.quorrack";
    save (busySet(), folder);
    const auto before = readFileBytes (folder / "project.json");

    // A lone 0xff, a lead byte with no continuation, and an encoded UTF-16 surrogate.
    for (std::string bad :
         { std::string ("Set \xff"), std::string ("\xc3"), std::string ("ok\xed\xa0\x80") })
    {
        auto file = newSet();
        file.project.rack.track (3).name = bad;
        EXPECT_EQ (saveError (file, folder), "cannot write project.json in " + folder.string() +
                                                 ": the set holds text that is not valid UTF-8");
        // The earlier file is unchanged, so encoding is checked before any bytes are written.
        EXPECT_EQ (readFileBytes (folder / "project.json"), before);
        EXPECT_EQ (temporaryFilesIn (folder), 0);
    }
}

// A write that fails part-way or at once: the error names project.json and the system's cause,
// and the old file stays whole.
TEST (ProjectSave, AFailedWriteSaysWhyAndLeavesTheOldFileWhole)
{
    const struct
    {
        const char* name;
        // The returned handle keeps the fault active until it is released at the end of the loop
        // iteration.
        std::function<std::shared_ptr<void> (const fs::path& folder)> fault; // null: skipped
        int cause;
    } cases[] = {
        { "a file-size limit (also for root, who ignores folder permissions)",
          [] (const fs::path&) { return std::make_shared<ScopedFileSizeLimit> (512); }, EFBIG },
        { "a full disk",
          [] (const fs::path& folder)
          {
              // The small disk is mounted on the "disk" folder, which hides the set saved before
              // it. The set is saved again inside it, and fill(0) then leaves no free space.
              auto disk = std::make_shared<SmallDisk> (folder.parent_path(), 64 * 1024);
              if (!disk->mounted())
                  return std::shared_ptr<void>();
              save (busySet(), folder);
              disk->fill (0);
              return std::shared_ptr<void> (disk);
          },
          ENOSPC },
        { "a read-only file system",
          [] (const fs::path& folder)
          {
              // The mount makes the set folder itself read-only.
              auto mount = std::make_shared<ReadOnlyMount> (folder);
              return mount->mounted() ? std::shared_ptr<void> (mount) : nullptr;
          },
          EROFS },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TemporaryFolder tmp;
        const auto folder = tmp.path() / "disk" / "Locked.quorrack";
        // The first save runs before any fault is set up, so there is an old file that must stay
        // whole.
        save (busySet(), folder);
        const auto fault = c.fault (folder);
        if (fault == nullptr)
        {
            std::cout << "[ skipped  ] " << c.name << ": cannot mount here; run as root\n";
            continue;
        }
        const auto before = readFileBytes (folder / "project.json");
        auto changed = busySet();
        changed.project.name = "changed";
        EXPECT_EQ (saveError (changed, folder),
                   (folder / "project.json").string() + " (" + std::strerror (c.cause) + ")");
        EXPECT_EQ (readFileBytes (folder / "project.json"), before);
        EXPECT_EQ (temporaryFilesIn (folder), 0);
    }
}

// A save killed part-way leaves its temporary file; the next save (in a later process, as
// after a crash or a forced quit) removes every such leftover, and nothing else.
TEST (ProjectSave, LeftoversOfFiftyKilledSavesGoWithTheNextSave)
{
    TemporaryFolder tmp;
    const auto folder = tmp.path() / "Killed.quorrack";
    auto set = newSet();
    // 20,000 unknown keys make each save long enough for a kill to land mid-write.
    for (int i = 0; i < 20000; ++i) // a set large enough that a save takes a while
        set.unknownKeys["k" + std::to_string (i)] = "value " + std::to_string (i);
    save (set, folder);
    writeFileBytes (folder / "notes.txt", "mine");
    // A name of the temporary kind in a sub-folder must survive, since only leftovers beside
    // project.json are removed.
    writeFileBytes (folder / "plugin-states" / ".state.tmp-1-a-1", "not beside project.json");

    int mostLeftBehind = 0;
    for (int i = 0; i < 50; ++i)
    {
        // The child saves in a loop until it is killed. Even rounds wait up to 10 s for a
        // temporary file. Odd rounds sleep 1000 + (997·i mod 20000) µs, for example 1,997 µs when
        // i is 1 and 1,937 µs when i is 21.
        const pid_t saver = ::fork();
        if (saver == 0)
            for (;;)
                save (set, folder);
        // Half are killed as soon as a temporary file shows, half at some moment.
        if (i % 2 == 0)
            for (int waited = 0; temporaryFilesIn (folder) == 0 && waited < 100000; ++waited)
                ::usleep (100); // at most 10 s
        else
            ::usleep (static_cast<useconds_t> (1000 + 997 * i % 20000));
        ::kill (saver, SIGKILL);
        ::waitpid (saver, nullptr, 0);
        // Leftovers pile up across kills, so the largest count shows that at least one save was
        // cut short.
        mostLeftBehind = std::max (mostLeftBehind, temporaryFilesIn (folder));
    }
    EXPECT_GT (mostLeftBehind, 0) << "no save was killed mid-write: the test proves nothing";

    set.project.name = "Saved at last";
    // One normal save in this process removes every leftover and still loads correctly.
    save (set, folder);
    EXPECT_EQ (temporaryFilesIn (folder), 0);
    EXPECT_EQ (load (folder).project.name, "Saved at last");
    EXPECT_EQ (readFileBytes (folder / "notes.txt"), "mine");
    // Unrelated files, and temporary-looking files in sub-folders, are kept.
    EXPECT_TRUE (fs::exists (folder / "plugin-states" / ".state.tmp-1-a-1"));
}

TEST (ProjectSave, AFolderThatCannotBeCreatedThrowsTheFileSystemError)
{
    TemporaryFolder tmp;
    writeFileBytes (tmp.path() / "plain-file", "x");
    // The parent path is a plain file, so the folder cannot be created and a filesystem_error is
    // thrown.
    EXPECT_THROW (save (newSet(), tmp.path() / "plain-file" / "Set.quorrack"),
                  fs::filesystem_error);
}

TEST (ProjectIds, HaveTheSharedFormAndDiffer)
{
    // The ids follow the UUID version 4 text layout: lowercase hex, dashes at 8, 13, 18 and 23, a
    // '4' at 14, and 8, 9, a or b at 19.
    const auto a = generateProjectId();
    const auto b = generateProjectId();
    EXPECT_NE (a, b);
    for (const auto& id : { a, b })
    {
        ASSERT_EQ (id.size(), 36u);
        for (std::size_t i = 0; i < id.size(); ++i)
        {
            if (i == 8 || i == 13 || i == 18 || i == 23)
                EXPECT_EQ (id[i], '-');
            else
                EXPECT_NE (std::string ("0123456789abcdef").find (id[i]), std::string::npos);
        }
        EXPECT_EQ (id[14], '4');
        EXPECT_NE (std::string ("89ab").find (id[19]), std::string::npos);
    }
}
