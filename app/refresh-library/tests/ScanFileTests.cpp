// The library's files as the real quor-refresh meets them. A FIFO, a device, a link to either
// or a folder where a library file belongs never makes a run wait: the run ends with the result
// it gives without that file. A link to a regular file there is followed. And the scan's own
// files (its crash marker and its blacklist) only ever name plug-ins: the tool loads code from
// the VST3 folders it searches and from nowhere else, whatever those files say.

#include "ToolRunner.h"
#include "quor/registry/PluginRegistry.h"
#include "quor/testing/OddFiles.h"
#include "quor/testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>

namespace
{
namespace fs = std::filesystem;
using namespace refreshtest;
using quor::testing::OddFile;

// Far above a run of an empty machine (well under a second); a run that takes longer waits.
constexpr int kRunLimitMs = 20000;

bool contains (const std::string& text, const std::string& part)
{
    return text.find (part) != std::string::npos;
}

std::string contentOf (const fs::path& file)
{
    std::ifstream in (file, std::ios::binary);
    return { std::istreambuf_iterator<char> (in), {} };
}

class ScanFiles : public testing::Test
{
protected:
    // Runs the tool on `root`; a run that does not end within the limit is killed and fails.
    ToolRun runWithinLimit (const fs::path& root)
    {
        const auto pid = startTool (home.path(), { root.string() });
        if (pid > 0 && !endsWithin (pid, kRunLimitMs))
        {
            ::kill (pid, SIGKILL);
            ADD_FAILURE() << "the run was still going after " << kRunLimitMs << " ms";
        }
        return finishTool (home.path(), pid);
    }

    quor::testing::TemporaryFolder home;
};

struct LibraryFile
{
    const char* relative;
    bool writtenWithReport; // the run writes it and fails, saying so, when it cannot
};

const LibraryFile kLibraryFiles[] = {
    { "index/browser-index.json", true },  { "index/plugin-index.json", true },
    { "registry/plugins.json", true },     { "registry/.scan-pedal", false },
    { "registry/.scan-blacklist", false }, { "presets/odd.json", false },
    { "templates/odd.json", false },       { "assets/manifest.json", true },
};

TEST_F (ScanFiles, WhatIsNoRegularFileInTheLibraryNeverMakesTheRunWait)
{
    const auto ordinary = runWithinLimit (home / "ordinary");
    ASSERT_TRUE (ordinary.exitedNormally) << "signal " << ordinary.signal;
    ASSERT_EQ (ordinary.exitCode, 0);

    int n = 0;
    for (const auto& file : kLibraryFiles)
        for (const auto kind : quor::testing::kOddFiles)
        {
            SCOPED_TRACE (std::string (file.relative) + " " + quor::testing::nameOf (kind));
            const auto root = home / ("library-" + std::to_string (++n));
            if (!quor::testing::placeOddFile (kind, root / file.relative))
            {
                if (errno != EPERM)
                    ADD_FAILURE() << "could not place it: " << std::strerror (errno);
                continue;
            }
            const auto run = runWithinLimit (root);
            ASSERT_TRUE (run.exitedNormally) << "signal " << run.signal;
            // Any other file in the way is replaced by the run's own; a folder cannot be.
            if (kind == OddFile::folder && file.writtenWithReport)
            {
                EXPECT_NE (run.exitCode, 0);
                EXPECT_EQ (run.resultLine(), "@RESULT Refresh failed — could not write " +
                                                 (root / file.relative).string());
                continue;
            }
            EXPECT_EQ (run.exitCode, ordinary.exitCode) << run.out << run.err;
            EXPECT_EQ (run.resultLine(), ordinary.resultLine());
        }
}

#if defined(KAVRA_TEST_PLUGIN_KAVRATESTMARKER)
// The marker plug-in writes where its code was loaded from into the file the environment names.
class ScanConfinement : public ScanFiles
{
protected:
    void SetUp() override
    {
        const fs::path bundle (KAVRA_TEST_PLUGIN_KAVRATESTMARKER);
        fs::create_directories (outside);
        fs::copy (bundle, outside / bundle.filename(), fs::copy_options::recursive);
        outsideBundle = outside / bundle.filename();
        installedBundle = home / ".vst3" / bundle.filename();
        fs::create_directories (installedBundle.parent_path()); // the scan's folder, empty
    }

    void install() { fs::copy (outsideBundle, installedBundle, fs::copy_options::recursive); }

    void writeScanFile (const char* name, const std::string& text)
    {
        fs::create_directories (root / "registry");
        std::ofstream (root / "registry" / name, std::ios::binary) << text;
    }

    std::string loads() const { return contentOf (loadMarker); }

    std::vector<std::string> registeredProducts() const
    {
        std::vector<std::string> products;
        for (const auto& entry : quor::registry::readRegistry (root / "registry" / "plugins.json"))
            products.push_back (entry.product);
        return products;
    }

    fs::path outside = home / "outside";
    fs::path root = home / "Library";
    fs::path loadMarker = home / "loads.txt";
    quor::testing::ScopedEnvironmentVariable markLoads{ "KAVRA_TEST_LOAD_MARKER",
                                                        loadMarker.string() };
    fs::path outsideBundle, installedBundle;
};

// Names of a bundle outside the VST3 folders, plainly and through a folder of the scan.
std::vector<std::string> outsideNames (const fs::path& home, const fs::path& bundle)
{
    return {
        bundle.string(),
        (home / ".vst3" / ".." / bundle.parent_path().filename() / bundle.filename()).string()
    };
}

TEST_F (ScanConfinement, ABundleOutsideTheScannedFoldersIsNeverLoadedWhateverTheLibraryNames)
{
    for (const auto& name : outsideNames (home.path(), outsideBundle))
    {
        SCOPED_TRACE (name);
        fs::remove_all (root);
        writeScanFile (".scan-pedal", name + "\n");
        writeScanFile (".scan-blacklist", name + "\n"); // without the checked header

        const auto run = runWithinLimit (root);
        ASSERT_TRUE (run.exitedNormally) << "signal " << run.signal;
        EXPECT_EQ (run.exitCode, 0);
        EXPECT_EQ (run.resultLine(), "@RESULT Imported 0 presets · 0 cards · 0 plugins");
        EXPECT_EQ (loads(), "") << "the outside bundle's code ran";
        EXPECT_TRUE (
            contains (run.err, name + " named in " + (root / "registry/.scan-pedal").string() +
                                   " is not in the VST3 folders the scan searches: ignored"))
            << run.err;
        EXPECT_TRUE (
            contains (run.err, name + " named in " + (root / "registry/.scan-blacklist").string()))
            << run.err;
        EXPECT_FALSE (contains (contentOf (root / "registry/.scan-blacklist"), name));
    }

    // The same bundle installed in ~/.vst3 is scanned, its code loaded from there.
    install();
    const auto run = runWithinLimit (root);
    ASSERT_TRUE (run.exitedNormally) << "signal " << run.signal;
    EXPECT_EQ (run.resultLine(), "@RESULT Imported 0 presets · 0 cards · 1 plugins");
    EXPECT_EQ (registeredProducts(), std::vector<std::string>{ "KavraTestMarker" });
    EXPECT_TRUE (contains (loads(), installedBundle.string())) << loads();
    EXPECT_FALSE (contains (loads(), outsideBundle.string())) << loads();
}

// A scan file that is a link to a regular file kept elsewhere is read as that file: a checked
// blacklist naming the installed bundle keeps it from loading.
TEST_F (ScanConfinement, ALinkedBlacklistIsFollowed)
{
    install();
    const auto elsewhere = home / "dotfiles" / "blacklist";
    fs::create_directories (elsewhere.parent_path());
    std::ofstream (elsewhere) << "# plug-ins whose load crashed when loaded alone\n"
                              << installedBundle.string() << "\n";
    fs::create_directories (root / "registry");
    fs::create_symlink (elsewhere, root / "registry/.scan-blacklist");

    const auto run = runWithinLimit (root);
    ASSERT_TRUE (run.exitedNormally) << "signal " << run.signal;
    EXPECT_TRUE (contains (
        run.out, "  Scan failed       1 (blacklisted): " + installedBundle.string() + "\n"))
        << run.out;
    EXPECT_EQ (loads(), "") << "a blacklisted bundle was loaded";
    EXPECT_TRUE (registeredProducts().empty());
}
#endif

} // namespace
