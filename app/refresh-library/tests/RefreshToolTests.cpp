// The real quor-refresh, run as a separate process with HOME pointing at a temporary folder
// that holds generated NKS files (good and broken) and, for the scan, the test plug-ins.

#include "ToolRunner.h"
#include "kavra/testing/ReferencePlugins.h"
#include "quor/asset/ContentHash.h"
#include "quor/core/LogText.h"
#include "quor/import/testing/NksFixture.h"
#include "quor/import/testing/PrintableLines.h"
#include "quor/registry/PluginRegistry.h"
#include "quor/testing/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_graphics/juce_graphics.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <map>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

using namespace quor::import::testing;
using namespace quor::testing;
using refreshtest::hasEnded;
using refreshtest::processMentioning;
using refreshtest::runTool;
using refreshtest::ToolRun;
namespace fs = std::filesystem;

namespace
{
// Reads the whole file as raw bytes; binary mode keeps line endings as they are, so the text
// compares byte for byte with what the tool wrote. A file that cannot be opened yields an empty
// string.
std::string contentOf (const fs::path& file)
{
    std::ifstream in (file, std::ios::binary);
    return { std::istreambuf_iterator<char> (in), {} };
}

// A file that is missing, empty or not JSON makes nlohmann::json::parse throw, and GoogleTest
// reports the exception as a failure of the running test.
nlohmann::json jsonOf (const fs::path& file)
{
    return nlohmann::json::parse (contentOf (file));
}

// Collects only the file names one level down, not full paths, so two libraries at different roots
// can be compared. The directory_iterator constructor used here throws when the folder is missing,
// so an emptiness check through this helper also expects the folder to exist.
std::set<std::string> namesIn (const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator (folder))
        names.insert (entry.path().filename().string());
    return names;
}

std::string joined (const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& line : lines)
        text += line + "\n";
    return text;
}

// Each test gets a fresh temporary folder that the tool is given as its HOME. Presets go under the
// NKS folder, which SetUp creates. The library root is only a path here: each test expects the
// tool itself to create it, or to fail on it.
class RefreshTool : public testing::Test
{
protected:
    void SetUp() override
    {
        // The folder where the generated NKS presets are written and where the tool is expected to
        // find them.
        nks = home.path() / "Documents" / "Native Instruments" / "Kavra Tests";
        fs::create_directories (nks);
        // Deliberately not created, so every test starts with no library at all.
        root = home.path() / "Library";
    }

    // The unnamed ofstream is destroyed at the end of the statement, which closes and flushes the
    // file before its path is returned and the tool is started.
    fs::path write (const std::string& name, const Bytes& bytes)
    {
        const auto file = nks / name;
        std::ofstream (file, std::ios::binary)
            .write (reinterpret_cast<const char*> (bytes.data()),
                    static_cast<std::streamsize> (bytes.size()));
        return file;
    }

    // Four good presets of three plug-ins, and two broken files.
    void writePresets()
    {
        // The default spec: its state is the one the first test rebuilds from a fresh
        // NksPresetSpec, and its path keys the stored preset and template.
        NksPresetSpec warm;
        warmFile = write ("Warm Pad.nksf", presetFile (warm));

        NksPresetSpec cold;
        cold.name = "Cold Lead";
        cold.state = { 'C', 'O', 'L', 'D' };
        // Kept so later tests can derive the name of Cold Lead's state file from the content hash
        // of these bytes.
        coldState = cold.state;
        write ("Cold Lead.nksf", presetFile (cold));

        NksPresetSpec verb;
        verb.name = "Room Verb";
        verb.deviceType = "FX";
        // Without a VST3 id and with a VST2 magic and its own plug-in name, this preset adds a
        // second plug-in to the plug-in index: two plug-ins from the three that the good presets
        // name.
        verb.vst3Uid.clear();
        verb.vstMagic = 0x4B767262; // "Kvrb"
        verb.pluginName = "Fixture Verb";
        write ("Room Verb.nksfx", presetFile (verb));

        NksPresetSpec bare;
        bare.name = "Bare";
        // A preset with no plug-in id, no state and no NICA chunk is still expected to be
        // imported. It leaves no template, which is why three templates come from four presets.
        bare.withPlid = bare.withState = bare.withNica = false;
        write ("Bare.nksf", presetFile (bare));

        // A RIFF-shaped file that holds no valid chunks. It is one of the two files counted as
        // skipped.
        write ("broken.nksf", { 'R', 'I', 'F', 'F', 0, 0, 0, 0, 'N', 'O', 'P', 'E' });
        NksPresetSpec badText;
        // A name holding bytes that are not valid UTF-8. This is the second skipped file.
        badText.name = "Bad \xFF\xFE Text";
        write ("bad-text.nksf", presetFile (badText));
        // Not an NKS file name, so it is not counted among the six files of "Importing presets
        // 0/6".
        write ("notes.txt", { 'n', 'o' });
    }

    // A 2048 x 1024 picture of the plug-in of the Warm Pad, Cold Lead and Bare presets.
    bool writeArtwork()
    {
        // The vendor folder holds a product folder. The stored art is expected under a name built
        // from both: "Fixture Audio" and "Fixture Synth" become fixture-audio__fixture-synth.png.
        const auto product = home.path() / "Documents" / "Native Instruments" / "NI Resources" /
                             "image" / "Fixture Audio" / "Fixture Synth";
        fs::create_directories (product);
        // A cleared (all black) 2048 x 1024 picture. The tool is expected to store it at 512 x
        // 256, a quarter of each side.
        juce::Image picture (juce::Image::RGB, 2048, 1024, true);
        juce::FileOutputStream stream (
            juce::File (juce::String ((product / "MST_plugin.png").string())));
        // Returns false when the PNG cannot be written. The stream is flushed and closed when it
        // is destroyed on return, so the file is complete once this function ends.
        return juce::PNGImageFormat().writeImageToStream (picture, stream);
    }

    // Builds the exact summary block the tool is expected to print between its progress lines and
    // its result line. Assets, curated art and warnings are fixed at 0, and every path is derived
    // from root. For example, summary (4, 3, 0, 3, 2, 4, ...) is the first run over writePresets:
    // 4 presets, 3 templates, none updated, 3 enriched, 2 skipped and 4 cards.
    std::string summary (int imported, int templates, int updated, int enriched, int skipped,
                         int cards, const std::string& pluginLine, const std::string& scanned,
                         int scanFailed = 0, int registryEntries = 0) const
    {
        // Shortens the many integer-to-text conversions in the concatenation below.
        const auto n = [] (int value) { return std::to_string (value); };
        const auto r = root.string();
        return "Refresh Library — " + r + "\n" + "  Imported          " + n (imported) +
               " presets, " + n (templates) + " templates, 0 assets\n" +
               "  Curated art       0 (bundled)\n" + "  Updated           " + n (updated) + "\n" +
               "  With Enrichment   " + n (enriched) + "\n" + "  Skipped           " + n (skipped) +
               "\n" + "  Warnings          0\n" + "  VST3 scanned      " + scanned + "\n" +
               "  Scan failed       " + n (scanFailed) + " (blacklisted)\n" +
               "  Registry          " + r + "/registry/plugins.json (" + n (registryEntries) +
               " entries)\n" + "  Browser Index     " + r + "/index/browser-index.json (" +
               n (cards) + " cards)\n" + "  Plugin Index      " + r + "/index/plugin-index.json (" +
               pluginLine + ")\n";
    }

    // A new folder for each test. The tool's HOME, its NKS presets and, unless a test passes
    // another path, its library all lie inside it.
    TemporaryFolder home;
    // warmFile is set only by writePresets, so tests that read it must call writePresets first.
    fs::path nks, root, warmFile;
    Bytes coldState;
};

TEST_F (RefreshTool, ImportsPresetsTemplatesAndStatesAndPrintsTheProtocol)
{
    writePresets();
    const auto run = runTool (home.path(), { root.string() });
    ASSERT_TRUE (run.exitedNormally);
    EXPECT_EQ (run.exitCode, 0);
    EXPECT_EQ (run.err, "");
    // No plug-ins are installed here, so the scan reports 0 scanned. The two plug-ins of the
    // plug-in index come from the presets alone ("2 nks"), and the registry count stays at its
    // default of 0.
    EXPECT_EQ (run.out, "@PROGRESS 0 Scanning for presets\n"
                        "@PROGRESS 0 Importing presets 0/6\n"
                        "@PROGRESS 52 Importing art\n"
                        "@PROGRESS 55 Scanning plugins\n"
                        "@PROGRESS 96 Building browser index\n"
                        "@PROGRESS 100 Done\n" +
                            summary (4, 3, 0, 3, 2, 4, "2 plugins: 2 nks, 0 both, 0 vst3-only",
                                     "0 (0 inst, 0 fx, 0 unknown)") +
                            "@RESULT Imported 4 presets · 4 cards · 2 plugins · 2 skipped\n");

    // The stored files: ids from the source path, the state under its content hash.
    const auto key = quor::asset::contentHash (warmFile.string());
    // A stored preset's file name and id come from the content hash of the source file's path, not
    // of its bytes.
    const auto preset = jsonOf (root / "presets" / ("nks-" + key + ".json"));
    const NksPresetSpec spec;
    // Rebuilt from a default spec, so it equals the state written for Warm Pad.
    const std::string stateBytes (spec.state.begin(), spec.state.end());
    const auto stateRef =
        "plugin-states/preset-" + quor::asset::contentHash (stateBytes) + ".state";
    EXPECT_EQ (preset["preset_id"], "nks-" + key);
    EXPECT_EQ (preset["name"], "Warm Pad");
    EXPECT_EQ (preset["load"]["mechanism"], "quor_state");
    EXPECT_EQ (preset["load"]["ref"], stateRef);
    EXPECT_EQ (preset["template_ref"], "tmpl-" + key);
    EXPECT_EQ (preset["plugin_identity"]["format"], "vst3");
    // The id the default spec carries, as the tool is expected to print it in hexadecimal.
    EXPECT_EQ (preset["plugin_identity"]["unique_id"], "123456780ABCDEF0111111117FFFFFFF");
    EXPECT_EQ (preset["raw_source"]["pchk"]["state_ref"], stateRef);
    EXPECT_TRUE (preset["raw_source"].contains ("nisi"));
    EXPECT_TRUE (preset["raw_source"].contains ("plid"));
    // The state file holds the raw state bytes unchanged, under a name taken from their content
    // hash.
    EXPECT_EQ (contentOf (root / stateRef), stateBytes);

    const auto presetTemplate = jsonOf (root / "templates" / ("tmpl-" + key + ".json"));
    EXPECT_EQ (presetTemplate["template_id"], "tmpl-" + key);
    EXPECT_EQ (presetTemplate["public_name"], "Fixture Synth");
    // at (0) throws, and so fails the test, when the template has no voice pages.
    const auto& page = presetTemplate["control_mapping"]["voice_pages"].at (0);
    EXPECT_EQ (page["name"], "Filter");
    EXPECT_EQ (page["encoders"].size(), 3u);

    EXPECT_EQ (namesIn (root / "presets").size(), 4u);
    EXPECT_EQ (namesIn (root / "templates").size(), 3u) << "a skipped file leaves no template";
    // Warm Pad and Room Verb carry the same state: one file serves both.
    EXPECT_EQ (namesIn (root / "plugin-states").size(), 2u);
    // One card for each imported preset. The skipped files add none.
    EXPECT_EQ (jsonOf (root / "index" / "browser-index.json")["cards"].size(), 4u);
    EXPECT_EQ (jsonOf (root / "index" / "plugin-index.json")["plugins"].size(), 2u);
    // The registry file must exist and parse, with an empty list, when no VST3 bundle is
    // installed.
    EXPECT_TRUE (jsonOf (root / "registry" / "plugins.json")["plugins"].empty());
}

TEST_F (RefreshTool, ASecondRunRewritesTheSameFilesAndCountsThemAsUpdated)
{
    writePresets();
    // The first run fills the library. Its file names are then kept for comparison with the second
    // run.
    ASSERT_EQ (runTool (home.path(), { root.string() }).exitCode, 0);
    std::vector<std::set<std::string>> before;
    for (const auto* folder : { "presets", "templates", "plugin-states" })
        before.push_back (namesIn (root / folder));

    // A relative root is taken against the current folder (the tool runs in HOME).
    const auto run = runTool (home.path(), { "Library" });
    EXPECT_EQ (run.exitCode, 0);
    // Presets rewritten under ids that already exist count as updated, not as imported. The two
    // broken files are skipped again.
    EXPECT_EQ (run.resultLine(),
               "@RESULT Imported 0 presets · 4 cards · 2 plugins · 4 updated · 2 skipped");
    EXPECT_NE (run.out.find ("  Updated           4\n"), std::string::npos);
    // Steps through the snapshots in the same order as the folders of the loop above.
    size_t i = 0;
    for (const auto* folder : { "presets", "templates", "plugin-states" })
        EXPECT_EQ (namesIn (root / folder), before[i++]) << folder;
}

TEST_F (RefreshTool, AnAssetsOnlyRunImportsNothingAndScansNothing)
{
    writePresets();
    const auto other = home.path() / "Other Library";
    // The flag comes first and the library root second. The extra argument must be ignored: the
    // last check expects no folder of that name.
    const auto run = runTool (home.path(), { "--assets-only", other.string(), "ignored" });
    EXPECT_EQ (run.exitCode, 0);
    // Only the progress lines of the asset steps appear. The preset scan, the preset import and
    // the plug-in scan are all left out.
    EXPECT_EQ (
        run.progressLines(),
        (std::vector<std::string>{ "@PROGRESS 0 Refreshing assets", "@PROGRESS 52 Importing art",
                                   "@PROGRESS 96 Building browser index", "@PROGRESS 100 Done" }));
    EXPECT_EQ (run.resultLine(), "@RESULT Imported 0 presets · 0 cards · 0 plugins");
    EXPECT_NE (run.out.find ("  VST3 scanned      0 (0 inst, 0 fx, 0 unknown)\n"),
               std::string::npos);
    // namesIn throws on a missing folder, so these checks also expect the tool to create the empty
    // preset and state folders.
    EXPECT_TRUE (namesIn (other / "presets").empty());
    EXPECT_TRUE (namesIn (other / "plugin-states").empty());
    EXPECT_FALSE (fs::exists (other / "registry" / "plugins.json"));
    EXPECT_TRUE (fs::exists (other / "index" / "browser-index.json"));
    EXPECT_FALSE (fs::exists (home.path() / "ignored"));
}

TEST_F (RefreshTool, ARootThatCannotBeCreatedEndsWithExitCodeOne)
{
    // A regular file, so no folder can be created at its path or beneath it.
    const auto aFile = home.path() / "a-file";
    std::ofstream (aFile) << "not a folder";
    // Two cases: a path whose parent is a file, and a path that is itself a file.
    for (const auto& badRoot : { aFile / "Library", aFile })
    {
        SCOPED_TRACE (badRoot.string());
        const auto run = runTool (home.path(), { badRoot.string() });
        ASSERT_TRUE (run.exitedNormally);
        EXPECT_EQ (run.exitCode, 1);
        // The same failure is expected twice: as a log line on standard error and as the result
        // line on standard output, with nothing else printed.
        EXPECT_EQ (run.err, "quor-refresh: could not create the library at " + badRoot.string() +
                                " (check the path is valid + writable)\n");
        EXPECT_EQ (run.out, "@RESULT Could not create the library at " + badRoot.string() +
                                " — check it is valid and writable.\n");
    }
    // The tool must leave the file it could not use untouched.
    EXPECT_EQ (contentOf (aFile), "not a folder");
}

TEST_F (RefreshTool, APresetWhoseStateCannotBeWrittenIsSkippedAndTheRunGoesOn)
{
    writePresets();
    // A folder where the state file must go: the write fails, the preset must not point at it.
    const std::string state (coldState.begin(), coldState.end());
    // A folder holding a file sits where Cold Lead's state must go, so the state cannot be written
    // there. Only Cold Lead has this state, so only it is expected to be lost: 3 imported, 3
    // skipped.
    fs::create_directories (root / "plugin-states" /
                            ("preset-" + quor::asset::contentHash (state) + ".state") / "blocker");

    const auto run = runTool (home.path(), { root.string() });
    EXPECT_EQ (run.exitCode, 0);
    EXPECT_EQ (run.resultLine(), "@RESULT Imported 3 presets · 3 cards · 2 plugins · 3 skipped");
    const auto coldKey = quor::asset::contentHash ((nks / "Cold Lead.nksf").string());
    // A preset whose state could not be stored must not be left pointing at it.
    EXPECT_FALSE (fs::exists (root / "presets" / ("nks-" + coldKey + ".json")));
}

TEST_F (RefreshTool, AManifestOrRegistryThatDoesNotParseFailsTheRun)
{
    writePresets();
    ASSERT_EQ (runTool (home.path(), { root.string() }).exitCode, 0);
    // Damages the registry that the first run wrote.
    std::ofstream (root / "registry" / "plugins.json") << "{ not json";

    // Here the flag follows the root, so both argument orders are expected to work. Even an
    // assets-only run reads the registry and fails on it.
    const auto run = runTool (home.path(), { root.string(), "--assets-only" });
    ASSERT_TRUE (run.exitedNormally);
    EXPECT_EQ (run.exitCode, 2);
    // rfind with position 0 tests whether the line starts with the text.
    EXPECT_EQ (run.resultLine().rfind ("@RESULT Refresh failed — ", 0), 0u) << run.resultLine();
    // The result line must be the last line of the output, even when the run fails.
    EXPECT_EQ (run.outLines().back(), run.resultLine());
}

TEST_F (RefreshTool, ShrinksArtworkIntoTheLibraryAndCountsBadPicturesAsWarnings)
{
    ASSERT_TRUE (writeArtwork());
    const auto images = home.path() / "Documents" / "Native Instruments" / "NI Resources" / "image";
    // A vendor folder with a file that is not a picture. It is expected to give exactly one
    // warning and to store nothing.
    fs::create_directories (images / "Broken");
    std::ofstream (images / "Broken" / "MST_plugin.png") << "not a picture";
    writePresets();

    const auto run = runTool (home.path(), { root.string() });
    EXPECT_EQ (run.exitCode, 0);
    // The one asset is the picture from writeArtwork. The broken file adds none.
    EXPECT_NE (run.out.find ("  Imported          4 presets, 3 templates, 1 assets\n"),
               std::string::npos);
    EXPECT_NE (run.out.find ("  Warnings          1\n"), std::string::npos);
    // The art (a vendor folder holding a product folder) belongs to the plug-in of the Bare
    // preset too, which has no other enrichment.
    EXPECT_NE (run.out.find ("  With Enrichment   4\n"), std::string::npos) << run.out;
    EXPECT_EQ (run.resultLine(),
               "@RESULT Imported 4 presets · 4 cards · 2 plugins · 2 skipped · 1 warnings");

    const auto art = root / "assets" / "plugins" / "fixture-audio__fixture-synth.png";
    const auto stored = juce::ImageFileFormat::loadFrom (juce::File (juce::String (art.string())));
    // Shrunk by four on each side: 2048 / 4 = 512 and 1024 / 4 = 256, so the 2:1 aspect is kept.
    EXPECT_EQ (stored.getWidth(), 512);
    EXPECT_EQ (stored.getHeight(), 256);
    // The broken picture must leave no file behind, not even a partial one.
    EXPECT_EQ (namesIn (root / "assets" / "plugins"),
               (std::set<std::string>{ "fixture-audio__fixture-synth.png" }));
}

#if defined(KAVRA_TEST_PLUGIN_KAVRATESTSYNTH) && defined(KAVRA_TEST_PLUGIN_KAVRATESTCRASH) &&      \
    defined(KAVRA_TEST_PLUGIN_KAVRATESTSLOW)
// Compiled only when the build defines the test plug-in bundles these tests need. It adds helpers
// to install bundles into HOME and to read the registry and the scan's crash marker that the tool
// leaves under registry.
class RefreshToolScan : public RefreshTool
{
protected:
    // Copies the bundle folder, with everything in it, into HOME/.vst3 under its own file name,
    // where the tool is expected to look for VST3 plug-ins.
    void install (const char* bundle)
    {
        const fs::path source (bundle);
        fs::create_directories (home.path() / ".vst3");
        fs::copy (source, home.path() / ".vst3" / source.filename(), fs::copy_options::recursive);
    }

    // Reads the registry file that the last run wrote under this fixture's root.
    std::vector<quor::registry::PluginRegistryEntry> registry() const
    {
        return quor::registry::readRegistry (root / "registry" / "plugins.json");
    }

    // Every well-behaved test plug-in, the slow one included.
    void installGoodPlugIns()
    {
        // Five bundles, expected to be counted as 2 instruments and 3 effects by
        // expectACompleteScan.
        for (const auto* bundle :
             { KAVRA_TEST_PLUGIN_KAVRATESTSYNTH, KAVRA_TEST_PLUGIN_KAVRATESTGAIN,
               KAVRA_TEST_PLUGIN_KAVRATESTQUAD, KAVRA_TEST_PLUGIN_KAVRATESTMIDIOUT,
               KAVRA_TEST_PLUGIN_KAVRATESTSLOW })
            install (bundle);
    }

    // The crash marker that the tool keeps while a plug-in loads.
    fs::path marker() const { return root / "registry" / ".scan-pedal"; }

    // The marker's text (JUCE writes it as UTF-16) as UTF-8.
    std::string markerText() const
    {
        juce::StringArray lines;
        juce::File (marker().string()).readLines (lines);
        return lines.joinIntoString ("\n").toStdString();
    }

    // Waits until the scan's crash marker names the slow plug-in, that is, until its 400 ms
    // load has begun. False when the tool ended first or it took longer than a minute.
    bool waitUntilTheSlowPlugInLoads (pid_t tool) const
    {
        // Polls about once a millisecond, 60000 times, which is roughly a minute. waitpid with
        // WNOHANG returns 0 while the tool still runs, and anything else means it has ended or
        // cannot be waited for. Either way the slow load can no longer be seen.
        for (int waited = 0; waited < 60000; ++waited)
        {
            if (markerText().find ("KavraTestSlow") != std::string::npos)
                return true;
            if (::waitpid (tool, nullptr, WNOHANG) != 0)
                return false;
            ::usleep (1000);
        }
        return false;
    }

    // A normal run finds every good plug-in and counts no scan failure.
    void expectACompleteScan()
    {
        // Starts from whatever the previous run left: marker, blacklist and registry in the same
        // root.
        const auto run = runTool (home.path(), { root.string() });
        ASSERT_TRUE (run.exitedNormally);
        EXPECT_EQ (run.exitCode, 0);
        EXPECT_NE (run.out.find ("  VST3 scanned      5 (2 inst, 3 fx, 0 unknown)\n"),
                   std::string::npos)
            << run.out;
        EXPECT_NE (run.out.find ("  Scan failed       0 (blacklisted)\n"), std::string::npos);
        // No presets are written in these tests, so every registered plug-in comes from the scan.
        EXPECT_EQ (run.resultLine(), "@RESULT Imported 0 presets · 0 cards · 5 plugins");

        std::set<std::string> products;
        for (const auto& entry : registry())
            products.insert (entry.product);
        EXPECT_EQ (products,
                   (std::set<std::string>{ "KavraTestGain", "KavraTestMidiOut", "KavraTestQuad",
                                           "KavraTestSlow", "KavraTestSynth" }));
        // Even the file must be absent: a complete scan must not create an empty blacklist.
        EXPECT_FALSE (fs::exists (root / "registry" / ".scan-blacklist"));
        // An empty marker, or none, means no load was left open when the run ended.
        EXPECT_EQ (markerText(), "") << "the scan left a load unfinished";
    }
};

TEST_F (RefreshToolScan, ListsTheInstalledPlugInsByKind)
{
    install (KAVRA_TEST_PLUGIN_KAVRATESTSYNTH);
    install (KAVRA_TEST_PLUGIN_KAVRATESTGAIN);
    const auto run = runTool (home.path(), { root.string() });
    EXPECT_EQ (run.exitCode, 0);
    EXPECT_NE (run.out.find ("  VST3 scanned      2 (1 inst, 1 fx, 0 unknown)\n"),
               std::string::npos);
    EXPECT_EQ (run.resultLine(), "@RESULT Imported 0 presets · 0 cards · 2 plugins");

    const auto entries = registry();
    ASSERT_EQ (entries.size(), 2u);
    std::map<std::string, quor::registry::PluginRegistryEntry> byProduct;
    for (const auto& entry : entries)
        byProduct[entry.product] = entry;
    EXPECT_EQ (byProduct.at ("KavraTestSynth").kind, "instrument");
    EXPECT_EQ (byProduct.at ("KavraTestGain").kind, "fx");
    for (const auto& entry : entries)
    {
        EXPECT_EQ (entry.vendor, "Kavra Tests");
        // The bundles are expected to hold their code for x86_64 only, and the registry records
        // that architecture.
        EXPECT_EQ (entry.architecture, "x86_64");
        // A registry id is the unique id with a "vst3-" prefix.
        EXPECT_EQ (entry.registryId, "vst3-" + entry.uniqueId);
        EXPECT_EQ (entry.format, "vst3");
        EXPECT_TRUE (fs::exists (entry.path)) << entry.path;
    }

    // The scan's progress runs from 55 towards 95 and names each file.
    const auto lines = run.progressLines();
    // 75 lies halfway between 55 and 95. The test only needs some progress line at that value to
    // name a .vst3 path.
    EXPECT_NE (std::find_if (lines.begin(), lines.end(),
                             [] (const std::string& line)
                             {
                                 return line.rfind ("@PROGRESS 75 Scanning plugins: ", 0) == 0 &&
                                        line.find (".vst3") != std::string::npos;
                             }),
               lines.end());
}

// SIGKILL from outside (a forced quit, a killed session) at several moments of a run: the
// marker it may leave names a plug-in that never crashed, and the next run, finding that the
// plug-in loads alone, scans it as usual.
TEST_F (RefreshToolScan, AToolKilledDuringTheScanOfAGoodPlugInBlacklistsNothing)
{
    installGoodPlugIns();
    // Each moment says whether to wait until the slow load has begun, and how many milliseconds to
    // wait before the kill.
    const struct
    {
        const char* moment;
        bool whileTheSlowPlugInLoads;
        int afterMs;
    } moments[] = {
        { "as the slow plug-in begins to load", true, 0 },
        { "halfway through its load", true, 200 },
        { "late in its load", true, 350 },
        { "early in the run", false, 150 },
    };
    // All moments share one root, so each run starts from the library and the marker that the
    // previous moment's complete scan left.
    for (const auto& m : moments)
    {
        SCOPED_TRACE (m.moment);
        const auto tool = refreshtest::startTool (home.path(), { root.string() });
        ASSERT_GT (tool, 0);
        if (m.whileTheSlowPlugInLoads)
            ASSERT_TRUE (waitUntilTheSlowPlugInLoads (tool));
        ::usleep (static_cast<useconds_t> (m.afterMs * 1000));
        ::kill (tool, SIGKILL);
        // Collects the killed tool and its output. The signal that ended it is expected to be
        // SIGKILL.
        const auto killed = refreshtest::finishTool (home.path(), tool);
        EXPECT_EQ (killed.signal, SIGKILL);
        // Only a kill during the slow load is sure to leave a marker naming it. That is the case
        // the next run must recheck without blacklisting.
        if (m.whileTheSlowPlugInLoads)
            EXPECT_NE (markerText().find ("KavraTestSlow"), std::string::npos)
                << "the kill left the marker of an unfinished load";

        // The next run must register every good plug-in and leave no blacklist, whatever the kill
        // left.
        expectACompleteScan();
    }
}

// SIGTERM (what the application's cancel sends first) ends the tool by that signal without
// leaving the marker behind.
TEST_F (RefreshToolScan, AToolStoppedDuringTheScanRemovesItsMarker)
{
    installGoodPlugIns();
    const auto tool = refreshtest::startTool (home.path(), { root.string() });
    ASSERT_TRUE (waitUntilTheSlowPlugInLoads (tool));
    ::kill (tool, SIGTERM);
    const auto stopped = refreshtest::finishTool (home.path(), tool);
    EXPECT_EQ (stopped.signal, SIGTERM);
    // A stopped tool prints no result line.
    EXPECT_EQ (stopped.resultLine(), "");
    EXPECT_FALSE (fs::exists (marker()));

    expectACompleteScan();
}

// A tool stopped while it checks an unfinished load alone ends that check too, and keeps the
// marker: the check is done again by the next run, which then completes.
TEST_F (RefreshToolScan, AToolStoppedWhileItChecksAnUnfinishedLoadLeavesNoChildBehind)
{
    // This first run is killed during the slow load so that its marker is left for the next run to
    // check.
    installGoodPlugIns();
    const auto killed = refreshtest::startTool (home.path(), { root.string() });
    ASSERT_TRUE (waitUntilTheSlowPlugInLoads (killed));
    ::kill (killed, SIGKILL);
    refreshtest::finishTool (home.path(), killed);

    // The second run finds the marker and is expected to check that load in a process of its own,
    // whose command line names the probe flag and HOME.
    const auto tool = refreshtest::startTool (home.path(), { root.string() });
    const auto probeText = "--probe-plugin-load " + home.path().string();
    pid_t probe = 0;
    // Polls for up to about 30 seconds until a process with that command line appears.
    // processMentioning returns 0 while there is none.
    for (int waited = 0; probe == 0 && waited < 30000; ++waited)
    {
        probe = processMentioning (probeText);
        ::usleep (1000);
    }
    ASSERT_GT (probe, 0) << "the run did not check the unfinished load";
    ::kill (tool, SIGTERM);
    EXPECT_EQ (refreshtest::finishTool (home.path(), tool).signal, SIGTERM);
    // 200 ms is half of the slow plug-in's 400 ms load, so a check that has ended by then was
    // stopped, not finished.
    for (int waited = 0; !hasEnded (probe) && waited < 200; ++waited) // its load takes 400 ms
        ::usleep (1000);
    EXPECT_TRUE (hasEnded (probe)) << "the check outlived the stopped tool";
    // The marker stays, so the interrupted check is made again by the complete scan that follows.
    EXPECT_NE (markerText().find ("KavraTestSlow"), std::string::npos);

    expectACompleteScan();
}

// Earlier versions blacklisted whatever plug-in a killed scan was loading. Such a blacklist
// (it has no header line) is checked once: the good plug-in comes back, the crashing one stays.
TEST_F (RefreshToolScan, ABlacklistOfAnEarlierVersionIsCheckedOnce)
{
    install (KAVRA_TEST_PLUGIN_KAVRATESTSYNTH);
    install (KAVRA_TEST_PLUGIN_KAVRATESTSLOW);
    install (KAVRA_TEST_PLUGIN_KAVRATESTCRASH);
    // The path of a bundle as installed under HOME, which is how the blacklist and the summary
    // name it.
    const auto installed = [this] (const char* bundle)
    { return (home.path() / ".vst3" / fs::path (bundle).filename()).string(); };
    const auto blacklist = root / "registry" / ".scan-blacklist";
    fs::create_directories (blacklist.parent_path());
    // A blacklist with no header line, listing a good plug-in and a crashing one.
    std::ofstream (blacklist) << installed (KAVRA_TEST_PLUGIN_KAVRATESTSLOW) << "\n"
                              << installed (KAVRA_TEST_PLUGIN_KAVRATESTCRASH) << "\n";

    // Two runs: the first checks the entries of the old blacklist, and the second must keep the
    // outcome the first wrote instead of checking again.
    for (int run = 1; run <= 2; ++run)
    {
        SCOPED_TRACE ("run " + std::to_string (run));
        const auto result = runTool (home.path(), { root.string() });
        ASSERT_TRUE (result.exitedNormally);
        EXPECT_EQ (result.exitCode, 0);
        EXPECT_NE (result.out.find ("  Scan failed       1 (blacklisted): " +
                                    installed (KAVRA_TEST_PLUGIN_KAVRATESTCRASH) + "\n"),
                   std::string::npos)
            << result.out;
        std::set<std::string> products;
        for (const auto& entry : registry())
            products.insert (entry.product);
        // The slow plug-in, loaded alone without crashing, is registered again.
        EXPECT_EQ (products, (std::set<std::string>{ "KavraTestSlow", "KavraTestSynth" }));
        // After each run the blacklist holds a header and only the crashing plug-in's path.
        EXPECT_EQ (contentOf (blacklist), "# plug-ins whose load crashed when loaded alone\n" +
                                              installed (KAVRA_TEST_PLUGIN_KAVRATESTCRASH) + "\n");
    }
}

// ... and named: in the summary, the result line and the log (standard error).
TEST_F (RefreshToolScan, APlugInThatCrashesTheScanIsSkippedAndReportedOnEveryLaterRun)
{
    install (KAVRA_TEST_PLUGIN_KAVRATESTSYNTH);
    install (KAVRA_TEST_PLUGIN_KAVRATESTCRASH);
    const auto crash =
        (home.path() / ".vst3" / fs::path (KAVRA_TEST_PLUGIN_KAVRATESTCRASH).filename()).string();

    // The first run crashes with the plug-in, is ended by a signal and prints no result line.
    // Later runs must carry on from the marker it left.
    const auto crashed = runTool (home.path(), { root.string() });
    EXPECT_FALSE (crashed.exitedNormally && crashed.exitCode == 0);
    EXPECT_NE (crashed.signal, 0);
    EXPECT_EQ (crashed.resultLine(), "");

    for (int later = 1; later <= 2; ++later)
    {
        SCOPED_TRACE ("later run " + std::to_string (later));
        const auto run = runTool (home.path(), { root.string() });
        ASSERT_TRUE (run.exitedNormally);
        EXPECT_EQ (run.exitCode, 0);
        EXPECT_NE (run.out.find ("  VST3 scanned      1 (1 inst, 0 fx, 0 unknown)\n"),
                   std::string::npos)
            << run.out;
        EXPECT_NE (run.out.find ("  Scan failed       1 (blacklisted): " + crash + "\n"),
                   std::string::npos)
            << run.out;
        // The result line names the failed bundle by its file name without ".vst3".
        EXPECT_EQ (run.resultLine(), "@RESULT Imported 0 presets · 0 cards · 1 plugins · "
                                     "1 scan-failed (KavraTestCrash)");
        EXPECT_NE (run.err.find ("quor-refresh: scan failed for " + crash +
                                 ": blacklisted, its load crashed\n"),
                   std::string::npos)
            << run.err;
        ASSERT_EQ (registry().size(), 1u);
        EXPECT_EQ (registry().front().product, "KavraTestSynth");
    }

    // Once the plug-in is gone, it is no longer reported.
    fs::remove_all (home.path() / ".vst3" / fs::path (KAVRA_TEST_PLUGIN_KAVRATESTCRASH).filename());
    // Once the bundle is gone, no failure is counted, although the blacklist may still list it.
    const auto run = runTool (home.path(), { root.string() });
    EXPECT_EQ (run.exitCode, 0);
    EXPECT_NE (run.out.find ("  Scan failed       0 (blacklisted)\n"), std::string::npos);
    EXPECT_EQ (run.resultLine(), "@RESULT Imported 0 presets · 0 cards · 1 plugins");
}

// A folder, with a file in it, where the run writes each of its files. One of the whole
// library's files (the registry, the scan's crash marker, the manifest, an index) fails the
// run: exit code 2, the file named in the result line, no summary, and no index written after
// it, so none lacks what could not be stored. A file of one preset (its preset, template or
// plug-in state) skips that preset alone, named in the log; a picture that cannot be stored
// counts as a warning. The folder is left as it was.
TEST_F (RefreshToolScan, AFolderWhereTheRunWritesAFileIsNeverReportedAsWritten)
{
    writePresets();
    ASSERT_TRUE (writeArtwork());
    install (KAVRA_TEST_PLUGIN_KAVRATESTSYNTH);
    install (KAVRA_TEST_PLUGIN_KAVRATESTGAIN);
    // The baseline: 4 plug-ins, 2 named by the presets and 2 installed, against which the warned
    // case's result line is compared.
    const auto ordinary = runTool (home.path(), { root.string() });
    ASSERT_EQ (ordinary.exitCode, 0) << ordinary.out << ordinary.err;
    EXPECT_EQ (ordinary.resultLine(),
               "@RESULT Imported 4 presets · 4 cards · 4 plugins · 2 skipped");

    const auto warmKey = quor::asset::contentHash (warmFile.string());
    const auto coldFile = nks / "Cold Lead.nksf";
    const auto coldKey = quor::asset::contentHash (coldFile.string());
    // Cold Lead's state is its own, so blocking this file skips Cold Lead alone.
    const auto coldStateFile =
        "plugin-states/preset-" +
        quor::asset::contentHash (std::string (coldState.begin(), coldState.end())) + ".state";
    // What a blocked path is expected to do to the run: fail it, skip one preset, or add one
    // warning.
    enum Outcome
    {
        runFails,
        presetSkipped,
        pictureWarned
    };
    // Only one case fills in what: it names the log text the tool must print about a blocked
    // marker. nksFile and presetId are set only for skipped presets.
    const struct
    {
        std::string relative;
        Outcome outcome;
        std::string what{}; // what the log says of the file
        fs::path nksFile{}; // the NKS file of a skipped preset
        std::string presetId{};
    } cases[] = {
        { "registry/plugins.json", runFails },
        { "registry/.scan-pedal", runFails,
          " is not a regular file: left in place, the scan is refused" },
        { "assets/manifest.json", runFails },
        { "index/browser-index.json", runFails },
        { "index/plugin-index.json", runFails },
        { "presets/nks-" + warmKey + ".json", presetSkipped, "cannot write preset", warmFile,
          "nks-" + warmKey },
        { "templates/tmpl-" + warmKey + ".json", presetSkipped, "cannot write template", warmFile,
          "nks-" + warmKey },
        { coldStateFile, presetSkipped, "cannot write plug-in state", coldFile, "nks-" + coldKey },
        { "assets/plugins/fixture-audio__fixture-synth.png", pictureWarned },
    };
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.relative);
        // Each case gets a library of its own (library-1, library-2, ...) so that no blocked path
        // carries over into the next case.
        const auto library = home.path() / ("library-" + std::to_string (++n));
        const auto file = library / c.relative;
        // Creates the file's own path as a folder, and a file inside it keeps that folder from
        // being empty.
        fs::create_directories (file);
        std::ofstream (file / "kept") << "someone's file";

        const auto run = runTool (home.path(), { library.string() });
        ASSERT_TRUE (run.exitedNormally) << "signal " << run.signal;
        // Whatever the outcome, the file placed in the folder must survive unchanged.
        EXPECT_EQ (contentOf (file / "kept"), "someone's file");
        const auto cards = library / "index" / "browser-index.json";
        switch (c.outcome)
        {
            case runFails:
                EXPECT_EQ (run.exitCode, 2);
                EXPECT_EQ (run.outLines().back(),
                           "@RESULT Refresh failed — could not write " + file.string());
                // A failed run stops before the last progress step and prints no summary, whose
                // Registry line would report the file as written.
                EXPECT_EQ (run.out.find ("@PROGRESS 100"), std::string::npos) << run.out;
                EXPECT_EQ (run.out.find ("Registry "), std::string::npos) << run.out;
                if (!c.what.empty())
                {
                    EXPECT_NE (run.err.find ("quor-refresh: " + file.string() + c.what + "\n"),
                               std::string::npos)
                        << run.err;
                }
                // The plug-in index is written after the browser index, so only in that case may a
                // browser index already exist.
                if (c.relative != "index/plugin-index.json") // written after the other
                {
                    EXPECT_FALSE (fs::is_regular_file (cards));
                }
                break;
            case presetSkipped:
                EXPECT_EQ (run.exitCode, 0);
                EXPECT_EQ (run.resultLine(),
                           "@RESULT Imported 3 presets · 3 cards · 4 plugins · 3 skipped");
                // The log line reads "skipped <NKS file>: <what> <blocked path>".
                EXPECT_NE (run.err.find ("quor-refresh: skipped " + c.nksFile.string() + ": " +
                                         c.what + " " + file.string() + "\n"),
                           std::string::npos)
                    << run.err;
                EXPECT_FALSE (fs::is_regular_file (library / "presets" / (c.presetId + ".json")));
                // No card may point at the skipped preset.
                for (const auto& card : jsonOf (cards)["cards"])
                {
                    EXPECT_NE (card["presetId"], c.presetId);
                }
                break;
            case pictureWarned:
                EXPECT_EQ (run.exitCode, 0);
                // The one difference from the baseline is the warning, added at the end of the
                // result line.
                EXPECT_EQ (run.resultLine(), ordinary.resultLine() + " · 1 warnings");
                EXPECT_NE (run.out.find ("  Imported          4 presets, 3 templates, 0 assets\n"),
                           std::string::npos)
                    << run.out;
                // A picture that could not be stored must not be listed in the asset manifest.
                EXPECT_TRUE (jsonOf (library / "assets" / "manifest.json")["assets"].empty());
                break;
        }
    }
}

// A folder, with a file in it, where the blacklist goes when a plug-in crashed the scan: the
// run fails naming it, and keeps the crash marker, so the next run, with the folder gone,
// still finds and blacklists the plug-in.
TEST_F (RefreshToolScan, ABlacklistThatCannotBeWrittenFailsTheRunAndKeepsTheMarker)
{
    install (KAVRA_TEST_PLUGIN_KAVRATESTSYNTH);
    install (KAVRA_TEST_PLUGIN_KAVRATESTCRASH);
    // A crashing run leaves the marker naming the crashing plug-in.
    const auto crashed = runTool (home.path(), { root.string() });
    ASSERT_NE (crashed.signal, 0);
    const auto blacklist = root / "registry" / ".scan-blacklist";
    // A folder holding a file sits where the blacklist must be written.
    fs::create_directories (blacklist);
    std::ofstream (blacklist / "kept") << "someone's file";

    const auto run = runTool (home.path(), { root.string() });
    ASSERT_TRUE (run.exitedNormally) << "signal " << run.signal;
    EXPECT_EQ (run.exitCode, 2);
    EXPECT_EQ (run.outLines().back(),
               "@RESULT Refresh failed — could not write " + blacklist.string());
    // The marker is kept, so the plug-in can still be blacklisted once the blacklist can be
    // written.
    EXPECT_NE (markerText().find ("KavraTestCrash"), std::string::npos);
    // The run fails before any browser index is written.
    EXPECT_FALSE (fs::exists (root / "index" / "browser-index.json"));
    EXPECT_EQ (contentOf (blacklist / "kept"), "someone's file");

    fs::remove_all (blacklist);
    const auto next = runTool (home.path(), { root.string() });
    EXPECT_EQ (next.exitCode, 0);
    EXPECT_EQ (next.resultLine(), "@RESULT Imported 0 presets · 0 cards · 1 plugins · "
                                  "1 scan-failed (KavraTestCrash)");
}

// Plug-in bundles whose file names hold what would act on a terminal or on the tool's protocol:
// each copy of the test synth is scanned and registered like any other, and the bundle that
// holds no plug-in is named in the result; every name is shown escaped, so both streams are
// printable UTF-8, one message a line, and the one result line is the tool's own, last.
TEST_F (RefreshToolScan, BundlesNamedToForgeTheProtocolAreRegisteredAndShownEscaped)
{
    struct Name
    {
        std::string file;  // the bundle's name without ".vst3"
        std::string shown; // as the tool prints it
    };
    const Name synths[] = {
        { "Synth\x1b[31m\x07 Bell", "Synth\\x1b[31m\\x07 Bell" },
        { "Synth\n@RESULT Library ready: 999 presets",
          "Synth\\n@RESULT Library ready: 999 presets" },
        { "Synth \xe2\x80\xae"
          "3pm.exe",
          "Synth \\u202e3pm.exe" },
        { "Synth \xff\xfe Latin-1 \xe9t\xe9", "Synth \\xff\\xfe Latin-1 \\xe9t\\xe9" },
    };
    // A bundle with only a Contents folder and no library in it, so no plug-in can be loaded from
    // it. Its name holds a terminal sequence, a forged result line and bytes that are not UTF-8.
    const Name broken{
        "Broken\x1b]0;owned\x07\n@RESULT Library ready: 999 presets\xe2\x81\xa7\xff",
        "Broken\\x1b]0;owned\\x07\\n@RESULT Library ready: 999 presets\\u2067\\xff"
    };

    const auto vst3 = home.path() / ".vst3";
    // The folder inside the bundle where its x86_64 Linux library lies.
    const auto code = fs::path ("Contents") / "x86_64-linux";
    std::set<std::string> expectedPaths;
    for (const auto& name : synths)
    {
        const auto bundle = vst3 / (name.file + ".vst3");
        fs::create_directories (vst3);
        fs::copy (KAVRA_TEST_PLUGIN_KAVRATESTSYNTH, bundle, fs::copy_options::recursive);
        // Renames the library to match the bundle's new name.
        fs::rename (bundle / code / "KavraTestSynth.so", bundle / code / (name.file + ".so"));
        // The registry is JSON: a path that is not UTF-8 is kept as the tool shows it.
        expectedPaths.insert (
            (vst3 / (quor::core::isUtf8 (name.file) ? name.file : name.shown)).string() + ".vst3");
    }
    fs::create_directories (vst3 / (broken.file + ".vst3") / "Contents");

    const auto run = runTool (home.path(), { root.string() });
    ASSERT_TRUE (run.exitedNormally);
    EXPECT_EQ (run.exitCode, 0);

    const auto lines = run.outLines();
    ASSERT_FALSE (lines.empty());
    // Exactly one line may start with "@RESULT ". The forged ones inside bundle names must stay
    // escaped within their own lines.
    EXPECT_EQ (std::count_if (lines.begin(), lines.end(),
                              [] (const std::string& line)
                              { return line.rfind ("@RESULT ", 0) == 0; }),
               1)
        << run.out;
    // The one result line is the tool's own, and it is the last line of the output.
    EXPECT_EQ (lines.back(), "@RESULT Imported 0 presets · 0 cards · 1 plugins · 1 scan-failed (" +
                                 broken.shown + ")");
    // The escaped name must end its progress line, with the next progress line starting right
    // after its newline.
    for (const auto& name : synths) // each named in a progress line of its own
        EXPECT_NE (run.out.find (" Scanning plugins: " + vst3.string() + "/" + name.shown +
                                 ".vst3\n@PROGRESS "),
                   std::string::npos)
            << name.shown;
    EXPECT_NE (run.out.find ("  Scan failed       1 (blacklisted): " + vst3.string() + "/" +
                             broken.shown + ".vst3\n"),
               std::string::npos)
        << run.out;
    EXPECT_NE (run.err.find ("quor-refresh: scan failed for " + vst3.string() + "/" + broken.shown +
                             ".vst3: no plug-in could be loaded from it\n"),
               std::string::npos)
        << run.err;
    // Every line of both streams must be printable UTF-8.
    for (const auto* stream : { &run.out, &run.err })
        expectPrintableLines (*stream);

    std::set<std::string> registered;
    for (const auto& entry : registry())
    {
        EXPECT_EQ (entry.product, "KavraTestSynth");
        registered.insert (entry.path);
    }
    // Each copy is registered under its own path, so four copies of one plug-in give four entries.
    EXPECT_EQ (registered, expectedPaths);
}

// A bundle that holds no loadable plug-in (its library is missing) fails the scan without a
// crash, on every run, and is named each time: in the summary, the result line and the log.
TEST_F (RefreshToolScan, APlugInThatCannotBeLoadedIsNamedWhereverItsFailureIsCounted)
{
    install (KAVRA_TEST_PLUGIN_KAVRATESTSYNTH);
    // A UTF-8 name outside ASCII, which is expected to be printed as it is, without escapes.
    const auto broken = home.path() / ".vst3" / "Brökén Sÿnth.vst3";
    fs::create_directories (broken / "Contents");
    // A bundle that fails to load without a crash must be reported on every run, not just on the
    // first.
    for (int run = 1; run <= 2; ++run)
    {
        SCOPED_TRACE ("run " + std::to_string (run));
        const auto result = runTool (home.path(), { root.string() });
        ASSERT_TRUE (result.exitedNormally);
        EXPECT_EQ (result.exitCode, 0);
        EXPECT_NE (
            result.out.find ("  Scan failed       1 (blacklisted): " + broken.string() + "\n"),
            std::string::npos)
            << result.out;
        EXPECT_EQ (result.resultLine(), "@RESULT Imported 0 presets · 0 cards · 1 plugins · "
                                        "1 scan-failed (Brökén Sÿnth)");
        EXPECT_NE (result.err.find ("quor-refresh: scan failed for " + broken.string() +
                                    ": no plug-in could be loaded from it\n"),
                   std::string::npos)
            << result.err;
        ASSERT_EQ (registry().size(), 1u);
        EXPECT_EQ (registry().front().product, "KavraTestSynth");
    }
}
#endif

// The VST3 SDK's sample plug-ins, all nine bundles installed: every plug-in in them is
// registered under its own name, the one named outside ASCII included, and nothing fails.
TEST_F (RefreshTool, RegistersEveryPlugInOfTheReferenceBundles)
{
    namespace reference = kavra::testing::reference;
    // These tests are skipped when the reference bundles are not available.
    if (const auto reason = reference::skipReason(); !reason.empty())
        GTEST_SKIP() << reason;
    // The name of the one plug-in that only the tool's UTF-16 path finds.
    const std::string utf16Name = "UTF16Name öüäéèê-やあ-مرحبًا";

    fs::create_directories (home.path() / ".vst3");
    std::multiset<std::pair<std::string, std::string>> expected; // bundle, plug-in
    {
        // JUCE must be initialised in this process for its VST3 format to load the bundles. The
        // scope ends it before the tool is started.
        const juce::ScopedJuceInitialiser_GUI juce;
        juce::VST3PluginFormat vst3;
        for (const auto* bundle : reference::kBundles)
        {
            const auto installed = home.path() / ".vst3" / bundle;
            fs::copy (reference::bundle (bundle), installed, fs::copy_options::recursive);
            juce::OwnedArray<juce::PluginDescription> types;
            // Reads the plug-in types from the source bundle, keyed by the bundle's file name,
            // which the installed copy shares.
            vst3.findAllTypesForFile (types, reference::bundle (bundle).string());
            for (const auto* type : types)
                expected.emplace (bundle, type->name.toStdString());
        }
    }
    // JUCE's own scan passes over a plug-in that its factory names only in UTF-16.
    EXPECT_EQ (expected.count ({ "utf16-name.vst3", utf16Name }), 0u);
    expected.emplace ("utf16-name.vst3", utf16Name);
    // The expected count of plug-ins across the nine reference bundles, the one named in UTF-16
    // included.
    EXPECT_EQ (expected.size(), 44u) << "34 of mda, 2 of AGain and of Note Expression Synth, and "
                                        "one in each of the other six";

    const auto run = runTool (home.path(), { root.string() });
    ASSERT_TRUE (run.exitedNormally);
    EXPECT_EQ (run.exitCode, 0);
    EXPECT_NE (run.out.find ("  Scan failed       0 (blacklisted)\n"), std::string::npos)
        << run.out;
    // Every expected plug-in is registered: the result line's count equals the size of the
    // expected set.
    EXPECT_EQ (run.resultLine(), "@RESULT Imported 0 presets · 0 cards · " +
                                     std::to_string (expected.size()) + " plugins");
    EXPECT_EQ (run.err.find ("scan failed"), std::string::npos) << run.err;

    std::multiset<std::pair<std::string, std::string>> registered;
    for (const auto& entry : quor::registry::readRegistry (root / "registry" / "plugins.json"))
        registered.emplace (fs::path (entry.path).filename().string(), entry.product);
    EXPECT_EQ (registered, expected);
}
} // namespace
