/*
 * Tests the two JSON configuration files in the support folder, the MIDI routing file and the
 * plug-in path cache, through the classes that read and write them. Written files are compared
 * byte for byte with golden files or literal texts using CRLF line ends. Read tests write raw text
 * first, then construct a fresh object, which reads the file. Damaged, deeply nested, oddly typed
 * and non-regular files must read as empty without being rewritten, and the next write must
 * replace them whole. Some tests change the process's file size limit or working folder for their
 * duration.
 */
#include "TestSupport.h"

#include "hosting/ConfigFileText.h"
#include "hosting/MidiRoutingConfig.h"
#include "hosting/PluginPathCache.h"
#include "quor/testing/GoldenFile.h"
#include "quor/testing/OddFiles.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <functional>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using Role = MidiRoutingConfig::DeviceRole;

namespace
{
// Golden files live in the config folder under the test data directory fixed at build time.
std::filesystem::path golden (const char* name)
{
    return std::filesystem::path (KAVRA_TEST_DATA_DIR) / "config" / name;
}

juce::MemoryBlock bytesOf (const juce::File& f)
{
    juce::MemoryBlock m;
    // A file that cannot be read leaves the block empty, so a comparison against it fails rather
    // than crashing.
    f.loadFileAsData (m);
    return m;
}

// Compares the written file with its golden file byte for byte (KAVRA_REGENERATE_GOLDEN=1
// rewrites the golden file instead).
void expectGolden (const juce::File& written, const char* goldenName)
{
    const auto actual = bytesOf (written);
    quor::testing::expectMatchesGolden (
        std::string (static_cast<const char*> (actual.getData()), actual.getSize()),
        golden (goldenName));
}

// A plug-in bundle folder that exists, as a VST3 bundle does.
juce::File makeBundle (const juce::File& dir, const char* name)
{
    auto bundle = dir.getChildFile (name);
    // Creating the nested folder also creates the bundle folder itself, which resolve later needs
    // to exist.
    bundle.getChildFile ("Contents/x86_64-linux").createDirectory();
    return bundle;
}

// Lowers this process's file size limit for its lifetime.
class FileSizeLimit
{
public:
    // Saves the current limits first, so the destructor can restore them.
    explicit FileSizeLimit (rlim_t bytes)
    {
        ::getrlimit (RLIMIT_FSIZE, &saved);
        // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
        // process.
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        rlimit lowered = saved;
        // Only the soft limit is lowered; the hard limit stays, so the destructor can raise the
        // soft limit back.
        lowered.rlim_cur = bytes;
        ::setrlimit (RLIMIT_FSIZE, &lowered);
    }

    ~FileSizeLimit()
    {
        ::setrlimit (RLIMIT_FSIZE, &saved);
        // Puts back whichever handler was installed before, not the default handler.
        std::signal (SIGXFSZ, previousHandler);
    }

private:
    rlimit saved{};
    void (*previousHandler) (int) = nullptr;
};

// Each test runs in a TempHome whose support() folder holds the configuration files; the folder
// starts absent.
class ConfigFiles : public testsupport::TempHome
{
};
} // namespace

TEST_F (ConfigFiles, RoutingFileIsWrittenEmptyAtFirstStartWithCrlfLineEnds)
{
    // The folder does not exist yet, so constructing the config must create the folder and write
    // the empty file.
    ASSERT_FALSE (support().exists());
    const MidiRoutingConfig config;

    EXPECT_EQ (config.getFile(), support().getChildFile ("midi-routing.json"));
    expectGolden (config.getFile(), "midi-routing-empty.json");
    EXPECT_TRUE (config.getRoles().empty());
}

TEST_F (ConfigFiles, RoutingFileWithOneDeviceAndItsRoleSurvivesARestart)
{
    {
        // Scoped, so this object is gone before the restart reads the file.
        MidiRoutingConfig config;
        config.setDeviceRole ("Minilab3 MIDI 24:0", Role::Sequencer);
        expectGolden (config.getFile(), "midi-routing-one.json");
    }

    const MidiRoutingConfig restarted;
    EXPECT_EQ (restarted.deviceRole ("Minilab3 MIDI 24:0"), Role::Sequencer);
    // A device with no stored entry reads as Keyboard.
    EXPECT_EQ (restarted.deviceRole ("unknown"), Role::Keyboard);
    // The restarted object's file still matches the golden file, so loading left the bytes
    // untouched.
    expectGolden (restarted.getFile(), "midi-routing-one.json"); // loading does not rewrite
}

TEST_F (ConfigFiles, RoutingWritesOnlyWhenARoleChangesAndStoresAnExplicitKeyboard)
{
    MidiRoutingConfig config;
    const auto file = config.getFile();

    config.setDeviceRole ("b-device", Role::Sequencer);
    // Deleting the file makes a rewrite visible, since only a write could bring the file back.
    ASSERT_TRUE (file.deleteFile()); // a rewrite would bring the file back
    config.setDeviceRole ("b-device", Role::Sequencer);
    EXPECT_FALSE (file.exists()) << "setting the same role again rewrote the file";

    config.setDeviceRole ("a-device", Role::Keyboard);
    ASSERT_TRUE (file.existsAsFile());
    // Entries are written sorted by id, "a-device" before "b-device", whatever order they were set
    // in. A Keyboard role is written out rather than omitted.
    EXPECT_EQ (file.loadFileAsString(),
               "{\r\n  \"version\": 1,\r\n  \"deviceRoles\": [\r\n"
               "    { \"id\": \"a-device\", \"role\": \"keyboard\" },\r\n"
               "    { \"id\": \"b-device\", \"role\": \"sequencer\" }\r\n  ]\r\n}\r\n");

    config.setDeviceRole ("b-device", Role::Keyboard);
    // Both entries survive the restart, so a role set back to Keyboard is kept, not dropped as the
    // default.
    const MidiRoutingConfig restarted;
    EXPECT_EQ (restarted.deviceRole ("b-device"), Role::Keyboard);
    EXPECT_EQ (restarted.getRoles().size(), 2u);
}

TEST_F (ConfigFiles, RoutingReadRulesTable)
{
    struct Case
    {
        const char* name;
        const char* fileText;
        std::map<juce::String, Role> roles;
    };
    // Anything that is not JSON, not an object, or whose deviceRoles is not an array gives no
    // roles. A role other than the exact string "sequencer", including a missing or numeric one,
    // reads as Keyboard but is still listed. Empty or missing ids and non-object entries are
    // skipped, the later of two duplicate ids wins, and an unknown version does not stop reading.
    const Case cases[] = {
        { "not JSON", "{ deviceRoles: [", {} },
        { "no array", R"({ "version": 1, "deviceRoles": { "id": "x" } })", {} },
        { "top-level array", R"([ { "id": "x", "role": "sequencer" } ])", {} },
        { "role compared exactly",
          R"({ "deviceRoles": [ { "id": "a", "role": "Sequencer" }, { "id": "b", "role": "sequencer" },
               { "id": "c" }, { "id": "d", "role": 7 } ] })",
          { { "a", Role::Keyboard },
            { "b", Role::Sequencer },
            { "c", Role::Keyboard },
            { "d", Role::Keyboard } } },
        { "empty and missing ids skipped, later duplicates win",
          R"({ "version": 99, "deviceRoles": [ { "id": "", "role": "sequencer" }, { "role": "sequencer" },
               "text", { "id": "x", "role": "sequencer" }, { "id": "x", "role": "keyboard" } ] })",
          { { "x", Role::Keyboard } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = support().getChildFile ("midi-routing.json");
        // createDirectory also succeeds when the folder already exists, so later cases reuse it.
        ASSERT_TRUE (support().createDirectory());
        ASSERT_TRUE (testsupport::writeRaw (file, c.fileText));

        MidiRoutingConfig config;
        EXPECT_EQ (config.getRoles(), c.roles);
        // The file is never rewritten on load, even when its text is invalid or would be written
        // differently.
        EXPECT_EQ (file.loadFileAsString(), c.fileText) << "loading must not rewrite the file";
    }
}

TEST_F (ConfigFiles, CorruptRoutingFileReadsEmptyAndIsReplacedByTheNextWrite)
{
    const auto file = support().getChildFile ("midi-routing.json");
    ASSERT_TRUE (support().createDirectory());
    ASSERT_TRUE (testsupport::writeRaw (file, "\x01garbage{{"));

    MidiRoutingConfig config;
    EXPECT_EQ (config.deviceRole ("Minilab3 MIDI 24:0"), Role::Keyboard);
    // The first write replaces the unreadable bytes with the normal one-entry file.
    config.setDeviceRole ("Minilab3 MIDI 24:0", Role::Sequencer);
    expectGolden (file, "midi-routing-one.json");
}

TEST_F (ConfigFiles, PluginCacheEmptyAndOneEntryFilesByteForByte)
{
    PluginPathCache cache;
    // Unlike the routing config, the cache creates no file just by being constructed.
    EXPECT_FALSE (cache.getFile().exists()) << "the cache writes nothing until asked";
    EXPECT_EQ (cache.getFile(), support().getChildFile ("plugin-paths.json"));

    // save() with no entries writes the empty golden file.
    cache.save();
    expectGolden (cache.getFile(), "plugin-paths-empty.json");

    // put saves at once, which the golden comparison right after it relies on.
    cache.put ("arturia__pigments", juce::File ("/usr/lib/vst3/Pigments.vst3"));
    expectGolden (cache.getFile(), "plugin-paths-one.json");
}

// Which plug-in of a bundle was chosen is remembered with its file, and only where known: an
// entry without an id is written as it always was, and a later choice without one forgets it.
TEST_F (ConfigFiles, PluginCacheRemembersWhichPlugInOfABundleWasChosen)
{
    const auto bundle = makeBundle (home, "Many.vst3");
    {
        PluginPathCache cache;
        // All three slugs point at the same bundle; only two of them carry a unique id.
        cache.put ("mda__mda-jx10", bundle, "a4a3cc96");
        cache.put ("mda__mda-dx10", bundle, "a4d859dc");
        cache.put ("solo__one", bundle);
    }
    const auto path = quor::app::configtext::quoted (bundle.getFullPathName());
    // Entries are sorted by slug, so dx10 comes before jx10. The entry without an id has no
    // unique_id key at all.
    EXPECT_EQ (support().getChildFile ("plugin-paths.json").loadFileAsString(),
               "{\r\n  \"version\": 1,\r\n  \"entries\": [\r\n"
               "    { \"slug\": \"mda__mda-dx10\", \"path\": " +
                   path +
                   ", \"unique_id\": \"a4d859dc\" },\r\n"
                   "    { \"slug\": \"mda__mda-jx10\", \"path\": " +
                   path +
                   ", \"unique_id\": \"a4a3cc96\" },\r\n"
                   "    { \"slug\": \"solo__one\", \"path\": " +
                   path + " }\r\n  ]\r\n}\r\n");

    PluginPathCache restarted;
    EXPECT_EQ (restarted.resolve ("mda__mda-jx10"), std::optional<juce::File> (bundle));
    EXPECT_EQ (restarted.uniqueIdOf ("mda__mda-jx10"), "a4a3cc96");
    EXPECT_EQ (restarted.uniqueIdOf ("mda__mda-dx10"), "a4d859dc");
    EXPECT_EQ (restarted.uniqueIdOf ("solo__one"), "");
    EXPECT_EQ (restarted.uniqueIdOf ("unknown__key"), "");

    // Putting the slug again without an id forgets the stored one, as a fresh cache shows.
    restarted.put ("mda__mda-jx10", bundle);
    EXPECT_EQ (PluginPathCache().uniqueIdOf ("mda__mda-jx10"), "");
}

TEST_F (ConfigFiles, PluginPathsSurviveARestartInKeyOrderWithEscapedTexts)
{
    // A folder name with blanks, double quotes, a backslash and a non-ASCII character exercises
    // escaping of the written path.
    const auto plugins = home.getChildFile ("plug ins \"quoted\" \\ caf\xc3\xa9");
    const auto b = makeBundle (plugins, "B.vst3");
    const auto a = makeBundle (plugins, "A.vst3");
    {
        PluginPathCache cache;
        cache.put ("zeta__b", b);
        cache.put ("alpha__a", a);
    }

    const auto text = support().getChildFile ("plugin-paths.json").loadFileAsString();
    // alpha__a was put second but is written first, so the file is in key order.
    EXPECT_LT (text.indexOf ("alpha__a"), text.indexOf ("zeta__b")) << text;
    EXPECT_TRUE (text.contains ("\\\"quoted\\\" \\\\ caf\\u00e9")) << text;

    const PluginPathCache restarted;
    EXPECT_EQ (restarted.resolve ("alpha__a"), std::optional<juce::File> (a));
    EXPECT_EQ (restarted.resolve ("zeta__b"), std::optional<juce::File> (b));
    EXPECT_EQ (restarted.resolve ("unknown__key"), std::nullopt);
}

TEST_F (ConfigFiles, ResolveGivesNothingForAGonePluginButKeepsItsEntry)
{
    const auto bundle = makeBundle (home.getChildFile ("vst3"), "Gone.vst3");
    // A single-file plug-in rather than a bundle folder, to show that plain files resolve too.
    const auto single = home.getChildFile ("vst3/Single.so");
    ASSERT_TRUE (single.create());

    PluginPathCache cache;
    cache.put ("vendor__gone", bundle);
    cache.put ("vendor__single", single);
    EXPECT_EQ (cache.resolve ("vendor__single"), std::optional<juce::File> (single));
    ASSERT_EQ (cache.resolve ("vendor__gone"), std::optional<juce::File> (bundle));

    ASSERT_TRUE (bundle.deleteRecursively());
    // Once the folder is gone, resolve gives nothing, but the entry itself stays in memory.
    EXPECT_EQ (cache.resolve ("vendor__gone"), std::nullopt);

    // Another put writes the file again. The restarted cache shows the entry for the gone plug-in
    // was written too, with its path unchanged.
    cache.put ("vendor__other", single);
    const PluginPathCache restarted;
    EXPECT_EQ (restarted.getEntries().at ("vendor__gone"), bundle.getFullPathName());
    EXPECT_EQ (restarted.resolve ("vendor__gone"), std::nullopt);
}

TEST_F (ConfigFiles, PutRewritesTheFileEvenWhenNothingChanged)
{
    const auto bundle = makeBundle (home, "Same.vst3");
    PluginPathCache cache;
    cache.put ("vendor__same", bundle);
    ASSERT_TRUE (cache.getFile().deleteFile());

    // Unlike the routing config, an identical put still writes; the deleted file coming back shows
    // it.
    cache.put ("vendor__same", bundle);
    EXPECT_TRUE (cache.getFile().existsAsFile());
}

TEST_F (ConfigFiles, CorruptPluginCacheReadsEmptyAndIsReplacedByTheNextPut)
{
    const auto file = support().getChildFile ("plugin-paths.json");
    ASSERT_TRUE (support().createDirectory());
    // A truncated object fails to parse, so the whole file counts as empty rather than keeping its
    // first entry.
    ASSERT_TRUE (testsupport::writeRaw (file, R"({ "entries": [ { "slug": "x__y", "path": "/a" )"));

    PluginPathCache cache;
    EXPECT_TRUE (cache.getEntries().empty());

    cache.put ("arturia__pigments", juce::File ("/usr/lib/vst3/Pigments.vst3"));
    expectGolden (file, "plugin-paths-one.json");
}

TEST_F (ConfigFiles, PluginCacheReadRulesAndARelativePathNeverResolves)
{
    const auto file = support().getChildFile ("plugin-paths.json");
    ASSERT_TRUE (support().createDirectory());
    const auto real = makeBundle (home, "Real.vst3");
    // Cache read rules: an empty or missing slug is skipped, a missing path is kept as an empty
    // string, the later duplicate wins, and a relative path is kept as text.
    ASSERT_TRUE (testsupport::writeRaw (
        file,
        R"({ "entries": [ { "slug": "", "path": "/x" }, { "path": "/y" }, { "slug": "no__path" },
             { "slug": "dup__key", "path": "/first" },
             { "slug": "dup__key", "path": ")" +
            real.getFullPathName() + R"(" }, { "slug": "rel__path", "path": "Real.vst3" } ] })"));

    // A relative path would resolve against the working folder; point it at the bundle's
    // folder to prove that it is not taken.
    const auto previousCwd = juce::File::getCurrentWorkingDirectory();
    // With the working folder set here, Real.vst3 names a real bundle as a relative path. The
    // nullopt below therefore shows that relative paths are refused, not merely missing.
    home.setAsCurrentWorkingDirectory();

    const PluginPathCache cache;
    const std::map<juce::String, juce::String> expected{ { "no__path", "" },
                                                         { "dup__key", real.getFullPathName() },
                                                         { "rel__path", "Real.vst3" } };
    EXPECT_EQ (cache.getEntries(), expected);
    EXPECT_EQ (cache.resolve ("dup__key"), std::optional<juce::File> (real));
    // An entry with an empty path never resolves.
    EXPECT_EQ (cache.resolve ("no__path"), std::nullopt);
    EXPECT_EQ (cache.resolve ("rel__path"), std::nullopt);
    previousCwd.setAsCurrentWorkingDirectory();
}

// A file nested far deeper than any real one (damaged or edited by hand) reads as empty like
// any file that does not parse, instead of overflowing the stack of JUCE's recursive parser;
// the next write replaces it and removes what killed writes left beside it.
TEST_F (ConfigFiles, DeepFilesReadEmptyAndTheNextWriteReplacesThemAndTheirLeftovers)
{
    ASSERT_TRUE (support().createDirectory());
    // 100000 brackets each way, far past the nesting depth the readers accept.
    const auto deep = std::string (100000, '[') + std::string (100000, ']');
    // Forks a child that exits at once, only to obtain a pid whose process has ended. The leftover
    // file below is named with it, so it looks like a temporary file left by a writer that is
    // gone.
    const pid_t ended = ::fork();
    if (ended == 0)
        ::_exit (0);
    ::waitpid (ended, nullptr, 0);

    const struct
    {
        const char* fileName;
        std::string text;
        std::function<bool()> readsEmpty;
        std::function<void()> write;
        const char* golden;
    } cases[] = {
        { "midi-routing.json", R"({ "deviceRoles": )" + deep + " }",
          [] { return MidiRoutingConfig().getRoles().empty(); },
          [] { MidiRoutingConfig().setDeviceRole ("Minilab3 MIDI 24:0", Role::Sequencer); },
          "midi-routing-one.json" },
        { "plugin-paths.json", R"({ "entries": [ { "slug": "a__b", "path": )" + deep + " } ] }",
          [] { return PluginPathCache().getEntries().empty(); },
          [] {
              PluginPathCache().put ("arturia__pigments",
                                     juce::File ("/usr/lib/vst3/Pigments.vst3"));
          },
          "plugin-paths-one.json" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fileName);
        const auto file = support().getChildFile (c.fileName);
        ASSERT_TRUE (testsupport::writeRaw (file, c.text));
        // A file in the writers' temporary-name pattern, tied to the ended process.
        const auto leftover = support().getChildFile ("." + juce::String (c.fileName) + ".tmp-" +
                                                      juce::String (ended) + "-1f-0");
        // Writing empty text creates the leftover as an empty file.
        ASSERT_TRUE (testsupport::writeRaw (leftover, ""));

        EXPECT_TRUE (c.readsEmpty());
        c.write();
        expectGolden (file, c.golden);
        // The write must remove the leftover as well as replace the deep file.
        EXPECT_FALSE (leftover.exists());
    }
}

TEST_F (ConfigFiles, AFailedWriteLeavesTheOldFileWhole)
{
    MidiRoutingConfig config;
    config.setDeviceRole ("Minilab3 MIDI 24:0", Role::Sequencer);
    const auto before = bytesOf (config.getFile());

    // A file size limit below the new text makes the write stop part-way, as a full disk
    // would; the signal it raises is ignored so that write() reports the error instead.
    {
        // 40 bytes is less than the file with a second entry, so the write stops part-way.
        const FileSizeLimit limit (40);
        config.setDeviceRole ("a second device with a long name", Role::Keyboard);
    }
    // The old bytes survive, and the partly written temporary file is gone, leaving one file in
    // the folder.
    EXPECT_EQ (bytesOf (config.getFile()), before);
    EXPECT_EQ (support().findChildFiles (juce::File::findFiles, false, "*").size(), 1)
        << "the temporary file was left behind";

    // The refused role is still held in memory, so save writes it once the limit is lifted.
    config.save(); // with room again, the same configuration is written whole
    EXPECT_TRUE (bytesOf (config.getFile()).toString().contains ("a second device"));
}

// JUCE's parser also takes single-quoted strings: a double quote inside one must not hide the
// nesting after it from the guard, or the parser overflows its stack at every start.
TEST_F (ConfigFiles, DeepNestingAfterASingleQuotedStringReadsEmptyWithALogLine)
{
    ASSERT_TRUE (support().createDirectory());
    const auto deep = std::string (200000, '[') + std::string (200000, ']');
    const struct
    {
        const char* fileName;
        std::string text;
        std::function<bool()> readsEmpty;
    } cases[] = {
        { "midi-routing.json", R"({ "deviceRoles": [ '"', )" + deep + " ] }",
          [] { return MidiRoutingConfig().getRoles().empty(); } },
        { "plugin-paths.json", R"({ "entries": [ { "slug": 'a"b', "path": )" + deep + " } ] }",
          [] { return PluginPathCache().getEntries().empty(); } },
        { "plugin-paths.json", R"({ "entries": [ { "slug": "a'b", "path": )" + deep + " } ] }",
          [] { return PluginPathCache().getEntries().empty(); } },
    };
    for (const auto& c : cases)
    {
        // Two cases share a file name, so the start of the text tells them apart.
        SCOPED_TRACE (c.text.substr (0, 40));
        const auto file = support().getChildFile (c.fileName);
        ASSERT_TRUE (testsupport::writeRaw (file, c.text));
        testsupport::LogCapture log;
        EXPECT_TRUE (c.readsEmpty());
        // The log line names the file's full path and the 512-level limit.
        EXPECT_TRUE (log.contains ("Kavra: " + file.getFullPathName() +
                                   " nests deeper than 512 levels; read as empty"))
            << log.text();
    }
}

// Single-quoted strings that JUCE's parser reads are still read.
TEST_F (ConfigFiles, SingleQuotedTextsWithinTheLimitStillRead)
{
    ASSERT_TRUE (support().createDirectory());
    ASSERT_TRUE (testsupport::writeRaw (
        support().getChildFile ("midi-routing.json"),
        R"({ "deviceRoles": [ { "id": 'Pad "1"', "role": 'sequencer' } ] })"));
    // A single-quoted id containing double quotes reads as that exact text.
    EXPECT_EQ (MidiRoutingConfig().deviceRole ("Pad \"1\""), Role::Sequencer);
}

// A FIFO, a device, a link to either or a folder where a configuration file belongs reads as
// no file, without a wait, and Kavra keeps going with nothing remembered. A link to a regular
// file kept elsewhere (as dotfile managers keep them) is read as the file.
TEST_F (ConfigFiles, WhatIsNoRegularFileReadsAsEmptyWithoutAWaitAndALinkToOneIsFollowed)
{
    const auto bundle = makeBundle (home, "Pigments.vst3");
    const struct
    {
        const char* fileName;
        juce::String text;
        std::function<bool()> readsTheText;
        std::function<bool()> readsEmpty;
    } cases[] = {
        { "midi-routing.json",
          R"({ "deviceRoles": [ { "id": "Minilab3", "role": "sequencer" } ] })",
          [] { return MidiRoutingConfig().deviceRole ("Minilab3") == Role::Sequencer; },
          [] { return MidiRoutingConfig().getRoles().empty(); } },
        { "plugin-paths.json",
          R"({ "entries": [ { "slug": "arturia__pigments", "path": )" +
              juce::JSON::toString (bundle.getFullPathName()) + " } ] }",
          [bundle] { return PluginPathCache().resolve ("arturia__pigments") == bundle; },
          [] { return PluginPathCache().getEntries().empty(); } },
    };
    // Guards the reads below against blocking, as opening a FIFO for reading can.
    const quor::testing::ReadWatchdog watchdog (20);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fileName);
        const auto file = support().getChildFile (c.fileName);
        const std::filesystem::path at (file.getFullPathName().toStdString());
        for (const auto kind : quor::testing::kOddFiles)
        {
            SCOPED_TRACE (quor::testing::nameOf (kind));
            // Each kind starts from an empty support folder, so the previous kind's file does not
            // linger.
            support().deleteRecursively();
            if (!quor::testing::placeOddFile (kind, at))
            {
                // Some kinds need privileges to place; EPERM skips that kind, and any other error
                // fails the test.
                if (errno != EPERM)
                    ADD_FAILURE() << "could not place it: " << std::strerror (errno);
                continue;
            }
            EXPECT_TRUE (c.readsEmpty());
        }

        support().deleteRecursively();
        const auto elsewhere = home.getChildFile ("dotfiles").getChildFile (c.fileName);
        ASSERT_TRUE (testsupport::writeRaw (elsewhere, c.text));
        ASSERT_TRUE (support().createDirectory().wasOk());
        // The link points at a regular file kept outside the support folder.
        ASSERT_TRUE (elsewhere.createSymbolicLink (file, false));
        EXPECT_TRUE (c.readsTheText());
        // Reading must follow the link and leave it in place, not replace it with a regular file.
        EXPECT_TRUE (file.isSymbolicLink()) << "reading replaced the link";
    }
}
