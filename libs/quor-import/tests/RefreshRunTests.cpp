/*
 * Tests the library refresh run: argument parsing, the one-line result text, the @PROGRESS lines
 * and summary written to the output stream, the escaping of names taken from files, and the
 * removal of temporary files left by interrupted writes. Each full run points HOME at a temporary
 * folder, passes a CopyingNormalizer so no image work is done, and supplies a PluginScanner lambda
 * that reports progress, records failures and writes the registry file itself. Output and errors
 * are captured in string streams and checked line by line.
 */
#include "quor/core/LogText.h"
#include "quor/import/RefreshRun.h"
#include "quor/import/testing/NksFixture.h"
#include "quor/import/testing/PrintableLines.h"
#include "quor/testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace quor::import;
using namespace quor::import::testing;
using namespace quor::testing;
namespace fs = std::filesystem;

namespace
{
// Copies the picture as it is: enough for runs that need no real images.
struct CopyingNormalizer : quor::asset::IImageNormalizer
{
    // The size argument is ignored. A copy error comes back through the error code, not an
    // exception, and becomes false; an existing destination is overwritten.
    bool normalize (const fs::path& source, const fs::path& destination, int) override
    {
        std::error_code error;
        fs::copy_file (source, destination, fs::copy_options::overwrite_existing, error);
        return !error;
    }
};

TEST (RefreshRun, ParsesTheCommandLine)
{
    const fs::path cwd = "/work/here", fallback = "/default/Library";
    struct Case
    {
        std::vector<std::string> arguments;
        fs::path root;
        bool assetsOnly;
    };
    // No arguments use the fallback, and the flag may come before or after the path. Only the
    // first path counts. An empty argument is skipped and a relative one is joined to cwd. The
    // flag is matched case-sensitively, so an upper-case spelling is taken as a relative path.
    const std::vector<Case> cases{
        { {}, fallback, false },
        { { "--assets-only" }, fallback, true },
        { { "/lib", "--assets-only" }, "/lib", true },
        { { "--assets-only", "/lib" }, "/lib", true },
        { { "/first", "/second" }, "/first", false },
        { { "", "relative/lib" }, "/work/here/relative/lib", false },
        { { "--ASSETS-ONLY" }, "/work/here/--ASSETS-ONLY", false },
    };
    for (const auto& c : cases)
    {
        const auto options = parseRefreshArguments (c.arguments, cwd, fallback);
        EXPECT_EQ (options.root, c.root);
        EXPECT_EQ (options.assetsOnly, c.assetsOnly);
    }
}

TEST (RefreshRun, TheResultNamesOnlyCountsAboveZero)
{
    // Only cards is set, yet presets and plugins still appear at zero: those three are always
    // shown, and the parts that follow appear only when above zero.
    RefreshCounts counts;
    counts.cards = 5;
    EXPECT_EQ (resultText (counts), "Imported 0 presets · 5 cards · 0 plugins");
    counts.updated = 3;
    counts.warnings = 2;
    // The optional parts keep a fixed order (updated, skipped, scan-failed, timed-out, then
    // warnings last), each joined by a middle dot.
    EXPECT_EQ (resultText (counts),
               "Imported 0 presets · 5 cards · 0 plugins · 3 updated · 2 warnings");
    counts.skipped = 1;
    // Plug-ins whose scan failed are named.
    counts.scanFailed = { "Broken", "UTF16Name öü", "Gone", "Old" };
    // The names are listed in the order given, comma-separated in parentheses after the count, and
    // non-ASCII text passes through unchanged.
    EXPECT_EQ (resultText (counts), "Imported 0 presets · 5 cards · 0 plugins · 3 updated · "
                                    "1 skipped · 4 scan-failed (Broken, UTF16Name öü, "
                                    "Gone, Old) · 2 warnings");
    // Plug-ins that timed out stand beside the scan failures, by name.
    counts.timedOut = { "Stuck", "Frozen Synth" };
    EXPECT_EQ (resultText (counts), "Imported 0 presets · 5 cards · 0 plugins · 3 updated · "
                                    "1 skipped · 4 scan-failed (Broken, UTF16Name öü, "
                                    "Gone, Old) · 2 timed-out (Stuck, Frozen Synth) · 2 warnings");
}

TEST (RefreshRun, ReportsImportProgressEverySixtyFourFiles)
{
    TemporaryFolder home;
    // With HOME pointing here, the run's preset search sees only the 65 files written below, as
    // the 0/65 progress line shows.
    ScopedEnvironmentVariable homeVariable ("HOME", home.path().string());
    const auto folder = home.path() / "Documents" / "Native Instruments" / "Many";
    fs::create_directories (folder);
    const auto bytes = presetFile (NksPresetSpec{});
    // 65 files is one past the 64-file step, so progress is reported at 0/65 and 64/65 but not
    // again for the last file.
    for (int i = 0; i < 65; ++i)
        std::ofstream (folder / ("p" + std::to_string (i) + ".nksf"), std::ios::binary)
            .write (reinterpret_cast<const char*> (bytes.data()),
                    static_cast<std::streamsize> (bytes.size()));

    CopyingNormalizer normalizer;
    std::vector<std::string> scanned;
    // Reports two progress fractions and one failed and one timed-out plug-in. It writes a
    // one-entry registry to the file the run names and returns that same entry.
    const PluginScanner scanner = [&] (const fs::path& registryFile, const std::string&,
                                       ScanFailures& failures, const ScanProgress& progress)
    {
        // The expected lines below show 0.5 as 75 and 0.999 as 94. Both fall between the 55 of the
        // scan's start and the 96 of the next step.
        progress (0.5f, "One.vst3");
        progress (0.999f, "Two.vst3");
        failures.failed.push_back ("/crashed.vst3");
        failures.timedOut.push_back ("/plugins/Stuck.vst3");
        quor::registry::PluginRegistryEntry entry;
        entry.kind = "instrument";
        entry.vendor = "V";
        entry.product = "P";
        EXPECT_TRUE (quor::registry::writeRegistry ({ entry }, registryFile));
        return std::vector<quor::registry::PluginRegistryEntry>{ entry };
    };
    std::ostringstream out, err;
    // The options are the library root, assetsOnly false and a defaulted third member. A return of
    // 0 with an empty error stream is a successful run.
    EXPECT_EQ (runRefresh ({ home.path() / "lib", false, {} }, normalizer, scanner, out, err), 0);
    EXPECT_EQ (err.str(), "");

    std::vector<std::string> progress;
    std::istringstream lines (out.str());
    // Only lines that start with the @PROGRESS prefix are kept; rfind at position 0 works as a
    // prefix test.
    for (std::string line; std::getline (lines, line);)
        if (line.rfind ("@PROGRESS ", 0) == 0)
            progress.push_back (line);
    EXPECT_EQ (progress,
               (std::vector<std::string>{
                   "@PROGRESS 0 Scanning for presets", "@PROGRESS 0 Importing presets 0/65",
                   "@PROGRESS 49 Importing presets 64/65", "@PROGRESS 52 Importing art",
                   "@PROGRESS 55 Scanning plugins", "@PROGRESS 75 Scanning plugins: One.vst3",
                   "@PROGRESS 94 Scanning plugins: Two.vst3", "@PROGRESS 96 Building browser index",
                   "@PROGRESS 100 Done" }));
    // The one returned entry counts as an instrument because its kind is "instrument".
    EXPECT_NE (out.str().find ("  VST3 scanned      1 (1 inst, 0 fx, 0 unknown)\n"),
               std::string::npos);
    // The summary gives the full paths, while the result line below gives only the file stems,
    // crashed and Stuck.
    EXPECT_NE (out.str().find ("  Scan failed       1 (blacklisted): /crashed.vst3\n"
                               "  Timed out         1 (blacklisted): /plugins/Stuck.vst3\n"),
               std::string::npos)
        << out.str();
    EXPECT_NE (out.str().find (" · 1 scan-failed (crashed) · 1 timed-out (Stuck)\n"),
               std::string::npos);
}

// Plug-in files named with terminal escapes, a forged result line, a direction override and
// bytes that are not UTF-8, in every place the run names a file: the progress, the summary,
// the result and the library's own path. Each shows as its escapes on its line, and the one
// result line is the run's own, last.
TEST (RefreshRun, NamesFromFilesCannotWriteTheProtocol)
{
    TemporaryFolder home;
    ScopedEnvironmentVariable homeVariable ("HOME", home.path().string());
    // shown is exactly how forged must appear. Each control or invalid byte is replaced by a
    // backslash escape, so the forged newline cannot start a new line.
    const std::string forged =
        "Bell\x1b[2J\x07\n@RESULT Library ready: 999 presets\xe2\x80\xae\xff";
    const std::string shown = "Bell\\x1b[2J\\x07\\n@RESULT Library ready: 999 presets\\u202e\\xff";
    const auto root = home.path() / ("lib\xc2\x9b" + std::string ("\n@RESULT fake"));

    CopyingNormalizer normalizer;
    const PluginScanner scanner = [&] (const fs::path& registryFile, const std::string&,
                                       ScanFailures& failures, const ScanProgress& progress)
    {
        progress (0.5f, "/vst3/" + forged + ".vst3");
        failures.failed.push_back ("/vst3/" + forged + ".vst3");
        failures.timedOut.push_back ("/vst3/Slow " + forged + ".vst3");
        EXPECT_TRUE (quor::registry::writeRegistry ({}, registryFile));
        return std::vector<quor::registry::PluginRegistryEntry>{};
    };
    std::ostringstream out, err;
    EXPECT_EQ (runRefresh ({ root, false, {} }, normalizer, scanner, out, err), 0);

    const auto lines = linesOf (out.str());
    ASSERT_FALSE (lines.empty());
    // The last line must be the run's own result, with both names escaped, so no forged text can
    // pass as the final result.
    EXPECT_EQ (lines.back(), "@RESULT Imported 0 presets · 0 cards · 0 plugins · 1 scan-failed (" +
                                 shown + ") · 1 timed-out (Slow " + shown + ")");
    // Exactly one line starts with @RESULT, which shows that the forged newline inside the names
    // did not split off a second one.
    EXPECT_EQ (std::count_if (lines.begin(), lines.end(),
                              [] (const std::string& line)
                              { return line.rfind ("@RESULT ", 0) == 0; }),
               1);
    const auto has = [&lines] (const std::string& line)
    { return std::find (lines.begin(), lines.end(), line) != lines.end(); };
    EXPECT_TRUE (has ("@PROGRESS 75 Scanning plugins: /vst3/" + shown + ".vst3")) << out.str();
    EXPECT_TRUE (has ("  Scan failed       1 (blacklisted): /vst3/" + shown + ".vst3"));
    // The header escapes the whole library path, including the newline in its last folder name.
    EXPECT_TRUE (has ("Refresh Library — " + home.path().string() + "/lib\\u009b\\n@RESULT fake"));
    expectPrintableLines (out.str());
    expectPrintableLines (err.str());

    // A library that cannot be made names its path on both streams, each on one line.
    std::ostringstream noOut, noErr;
    // A regular file used as a parent folder, so the library path below it cannot be created.
    const auto blocked = home.path() / "file";
    std::ofstream (blocked) << "x";
    EXPECT_EQ (runRefresh ({ blocked / ("sub\n@RESULT fake" + forged), false, {} }, normalizer,
                           scanner, noOut, noErr),
               kRefreshExitNoLibrary);
    // In this failure the output stream holds just one line: the @RESULT message with the path
    // escaped.
    EXPECT_EQ (linesOf (noOut.str()),
               std::vector<std::string>{ "@RESULT Could not create the library at " +
                                         blocked.string() + "/sub\\n@RESULT fake" + shown +
                                         " — check it is valid and writable." });
    // The error stream also gets exactly one line.
    EXPECT_EQ (linesOf (noErr.str()).size(), 1u) << noErr.str();
    expectPrintableLines (noOut.str() + noErr.str());
}
} // namespace

namespace
{
// Temporary files that killed writes left anywhere in the library are gone after a refresh;
// the library's own files, and files of other naming, stay.
TEST (RefreshRun, RemovesTheTemporaryFilesOfKilledWrites)
{
    TemporaryFolder home;
    ScopedEnvironmentVariable homeVariable ("HOME", home.path().string());
    const auto root = home.path() / "lib";
    // Forks a child that exits at once and is reaped, which yields the pid of a process that no
    // longer runs. Files tagged with it then look like they were left by a writer that is gone.
    const pid_t ended = ::fork();
    if (ended == 0)
        ::_exit (0);
    ::waitpid (ended, nullptr, 0);
    // The tag follows .tmp: a dash, the ended pid, then a fixed suffix. The image leftover keeps a
    // .png after the tag.
    const auto tag = "-" + std::to_string (ended) + "-3e-0";

    // One leftover sits in the root and one in each library folder, including the nested
    // assets/plugins folder.
    const std::vector<fs::path> leftovers{
        root / (".manifest.json.tmp" + tag), root / "templates" / (".tmpl-1.json.tmp" + tag),
        root / "presets" / (".p.json.tmp" + tag), root / "registry" / (".plugins.json.tmp" + tag),
        root / "assets" / "plugins" / (".a.png.tmp" + tag + ".png")
    };
    // A hidden file without the .tmp tag and a plain .tmp file without a pid tag must both
    // survive.
    const std::vector<fs::path> kept{ root / "presets" / ".hidden-note", root / "keep.tmp" };
    for (const auto& files : { leftovers, kept })
        for (const auto& file : files)
        {
            fs::create_directories (file.parent_path());
            std::ofstream (file) << "";
        }

    CopyingNormalizer normalizer;
    // This scanner writes no registry and reports nothing, and the run is still expected to return
    // 0.
    const PluginScanner noPlugins =
        [] (const fs::path&, const std::string&, ScanFailures&, const ScanProgress&)
    { return std::vector<quor::registry::PluginRegistryEntry>{}; };
    std::ostringstream out, err;
    EXPECT_EQ (runRefresh ({ root, false, {} }, normalizer, noPlugins, out, err), 0);

    for (const auto& file : leftovers)
        EXPECT_FALSE (fs::exists (file)) << file;
    for (const auto& file : kept)
        EXPECT_TRUE (fs::exists (file)) << file;
}
} // namespace
