/*
 * Checks how NKS discovery turns a list of roots into the files found under them. The
 * DiscoveryInHome fixture points HOME at a temporary folder, so roots written with "~" resolve
 * inside it. Each test builds a folder tree with touch, calls walkRoots with the roots and a kind,
 * and compares the result as paths relative to a base. relativeTo makes those paths comparable and
 * sorted makes them order-free. Together the tests fix the rules: root order, depth-first walking,
 * exact extensions and kinds, symbolic links, duplicate files, skipped roots and where "~" comes
 * from.
 */
#include "quor/import/NksDiscovery.h"
#include "quor/testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

using namespace quor::import;
using namespace quor::testing;
namespace fs = std::filesystem;

namespace
{

// Creates any missing parent folders first, because an ofstream fails on a path whose folder does
// not exist. It then writes one byte, so the file exists and is not empty.
void touch (const fs::path& file)
{
    fs::create_directories (file.parent_path());
    // The stream is a temporary, so the file is closed when this statement ends, before any walk
    // can read the folder.
    std::ofstream (file) << "x";
}

// Gives each path relative to base, with forward slashes from generic_string, so results compare
// equal to the string literals in the tests on any platform.
std::vector<std::string> relativeTo (const fs::path& base, const std::vector<fs::path>& files)
{
    std::vector<std::string> out;
    for (const auto& file : files)
        out.push_back (file.lexically_relative (base).generic_string());
    return out;
}

// Sorts a copy of the texts, for comparisons where the directory listing decides the order.
std::vector<std::string> sorted (std::vector<std::string> texts)
{
    std::sort (texts.begin(), texts.end());
    return texts;
}

// A temporary HOME laid out like a machine with NKS content in the user's folders.
class DiscoveryInHome : public ::testing::Test
{
protected:
    // Declared before homeVariable on purpose: members are built in declaration order, so the
    // folder exists before HOME is set to its path.
    TemporaryFolder home;
    ScopedEnvironmentVariable homeVariable{ "HOME", home.path().string() };
    // The home copy of the first preset root. Most tests place files here.
    fs::path appSupport = home.path() / "Library/Application Support";
};

TEST (Discovery, DefaultRootsAreTheEightWellKnownFolders)
{
    // Six roots are searched for preset metadata and two VST3 folders for plug-in binaries. Each
    // folder appears once system-wide and once under "~".
    const std::vector<DiscoveryRoot> expected{
        { "/Library/Application Support", "preset_metadata" },
        { "~/Library/Application Support", "preset_metadata" },
        { "/Library/Arturia", "preset_metadata" },
        { "~/Library/Arturia", "preset_metadata" },
        { "/Users/Shared", "preset_metadata" },
        { "~/Documents/Native Instruments", "preset_metadata" },
        { "/Library/Audio/Plug-Ins/VST3", "plugin_binary" },
        { "~/Library/Audio/Plug-Ins/VST3", "plugin_binary" },
    };
    // The order matters, because walkRoots returns the roots' results in this order.
    EXPECT_EQ (defaultRoots(), expected);
}

TEST_F (DiscoveryInHome, FindsNksFilesUnderTheHomeRootsInRootOrder)
{
    // The four files that count are spread over three home roots, and one of them sits a folder
    // deeper than the others.
    touch (appSupport / "Vendor A/Presets/Deep/one.nksf");
    touch (appSupport / "Vendor A/Presets/two.nksfx");
    touch (home.path() / "Library/Arturia/Pigs/three.nksf");
    touch (home.path() / "Documents/Native Instruments/User Content/Lead/four.nksf");
    // Not NKS by their exact extension.
    touch (appSupport / "Vendor A/Presets/CAPS.NKSF");
    touch (appSupport / "Vendor A/Presets/mixed.Nksf");
    touch (appSupport / "Vendor A/Presets/readme.txt");
    touch (appSupport / "Vendor A/Presets/old.nksf.bak");
    touch (appSupport / "Vendor A/Presets/nksf");
    // Under a plug-in root: not searched for presets.
    touch (home.path() / "Library/Audio/Plug-Ins/VST3/stray.nksf");

    const auto found = relativeTo (home.path(), walkRoots (defaultRoots(), "preset_metadata"));

    ASSERT_EQ (found.size(), 4u) << ::testing::PrintToString (found);
    // Within a folder the order is the listing's; across roots it is the roots' order.
    EXPECT_EQ (sorted ({ found[0], found[1] }),
               sorted ({ "Library/Application Support/Vendor A/Presets/Deep/one.nksf",
                         "Library/Application Support/Vendor A/Presets/two.nksfx" }));
    EXPECT_EQ (found[2], "Library/Arturia/Pigs/three.nksf");
    EXPECT_EQ (found[3], "Documents/Native Instruments/User Content/Lead/four.nksf");
}

TEST_F (DiscoveryInHome, WalksDepthFirst)
{
    // Everything under a sub-folder comes out together, never interleaved with its siblings.
    touch (appSupport / "V/a/1.nksf");
    touch (appSupport / "V/a/x/2.nksf");
    touch (appSupport / "V/a/x/3.nksf");
    touch (appSupport / "V/b/4.nksf");
    touch (appSupport / "V/b/y/5.nksf");

    const auto found = relativeTo (appSupport / "V", walkRoots (defaultRoots(), "preset_metadata"));
    ASSERT_EQ (found.size(), 5u);
    // Returns the index of the first entry that starts with prefix, or found.size() if there is
    // none.
    auto firstOf = [&] (const std::string& prefix)
    {
        return std::find_if (found.begin(), found.end(),
                             [&] (const auto& f) { return f.starts_with (prefix); }) -
               found.begin();
    };
    const auto aStart = firstOf ("a/");
    const auto bStart = firstOf ("b/");
    // Each entry must lie within its folder's block. For example, if b comes first, its files are
    // at indexes 0 and 1 and a's files are at 2 to 4. An a-file at index 1 would fail the check.
    for (size_t i = 0; i < found.size(); ++i)
    {
        const bool inA = found[i].starts_with ("a/");
        const auto start = inA ? aStart : bStart;
        EXPECT_TRUE (static_cast<long> (i) >= start &&
                     static_cast<long> (i) < start + (inA ? 3 : 2))
            << found[i];
    }
}

TEST_F (DiscoveryInHome, NeverFollowsSymbolicLinks)
{
    const fs::path elsewhere = home.path() / "elsewhere";
    touch (elsewhere / "linked.nksf");
    touch (appSupport / "V/real.nksf");
    // Three kinds of link: one to a folder outside the root, one to a real file, and one to a file
    // that does not exist. None of them is returned, not even the link to real.nksf.
    fs::create_directory_symlink (elsewhere, appSupport / "V/folder-link");
    fs::create_symlink (appSupport / "V/real.nksf", appSupport / "V/file-link.nksf");
    fs::create_symlink (appSupport / "V/gone.nksf", appSupport / "V/dangling.nksf");

    const auto found = relativeTo (appSupport, walkRoots (defaultRoots(), "preset_metadata"));
    EXPECT_EQ (found, std::vector<std::string>{ "V/real.nksf" });
}

TEST_F (DiscoveryInHome, AFileReachedByTwoRootsIsReturnedOnceUnderItsFirstPath)
{
    // twice.nksf can be reached by all three roots, and once.nksf only by the first.
    touch (appSupport / "Shared/Sub/twice.nksf");
    touch (appSupport / "Shared/once.nksf");

    // The second root reaches the same sub-folder, the third spells it another way.
    const std::vector<DiscoveryRoot> roots{
        { "~/Library/Application Support/Shared", "preset_metadata" },
        { (appSupport / "Shared/Sub").string(), "preset_metadata" },
        { (appSupport / "Shared/../Shared/./Sub").string(), "preset_metadata" },
    };
    // The deduplicated result holds each file once, even though three roots lead to twice.nksf.
    const auto found = relativeTo (appSupport, walkRoots (roots, "preset_metadata"));
    EXPECT_EQ (sorted (found), sorted ({ "Shared/Sub/twice.nksf", "Shared/once.nksf" }));

    // Met first under the third root when the order is turned round: that path is kept.
    const std::vector<DiscoveryRoot> reversed{ roots[2], roots[0] };
    // The returned path keeps the first root's spelling, with ".." and "." left in. Only the key
    // used to spot duplicates is canonical.
    const auto foundReversed = walkRoots (reversed, "preset_metadata");
    ASSERT_EQ (foundReversed.size(), 2u);
    EXPECT_EQ (foundReversed[0], appSupport / "Shared/../Shared/./Sub/twice.nksf");
}

TEST_F (DiscoveryInHome, AFolderReachedThroughALinkedRootIsSeenOnce)
{
    // The root itself may be a link (only entries inside are never followed); the canonical
    // key then recognises files met again under their real path.
    touch (appSupport / "Real/p.nksf");
    // The root Alias is itself a directory link, and it is followed, unlike links found inside a
    // root.
    fs::create_directory_symlink (appSupport / "Real", home.path() / "Alias");

    const std::vector<DiscoveryRoot> roots{
        { (home.path() / "Alias").string(), "preset_metadata" },
        { (appSupport / "Real").string(), "preset_metadata" },
    };
    const auto found = walkRoots (roots, "preset_metadata");
    // The file is kept under the link path it was met by first. The second root's real path is
    // recognised as the same file and dropped.
    EXPECT_EQ (found, std::vector<fs::path>{ home.path() / "Alias/p.nksf" });
}

TEST_F (DiscoveryInHome, PluginBinaryRootsListEveryRegularFile)
{
    const auto vst3 = home.path() / "Library/Audio/Plug-Ins/VST3";
    // Under a plug-in root any regular file counts, whatever its extension, including files nested
    // inside a .vst3 bundle folder.
    touch (vst3 / "Synth.vst3/Contents/x86_64-linux/Synth.so");
    touch (vst3 / "Synth.vst3/Contents/Resources/moduleinfo.json");
    touch (appSupport / "V/preset.nksf");

    const auto found = relativeTo (vst3, walkRoots (defaultRoots(), "plugin_binary"));
    EXPECT_EQ (sorted (found), sorted ({ "Synth.vst3/Contents/x86_64-linux/Synth.so",
                                         "Synth.vst3/Contents/Resources/moduleinfo.json" }));
}

TEST_F (DiscoveryInHome, KindsMatchExactly)
{
    touch (appSupport / "V/preset.nksf");
    // The kind is compared case-sensitively, and the empty kind matches no root.
    EXPECT_TRUE (walkRoots (defaultRoots(), "Preset_Metadata").empty());
    EXPECT_TRUE (walkRoots (defaultRoots(), "").empty());
}

TEST_F (DiscoveryInHome, MissingRootsAndFileRootsAreSkipped)
{
    touch (home.path() / "plain-file.nksf");
    touch (appSupport / "V/ok.nksf");
    // The first root does not exist and the second names a file, not a folder. Both are skipped
    // without stopping the walk of the third.
    const std::vector<DiscoveryRoot> roots{
        { "~/does/not/exist", "preset_metadata" },
        { "~/plain-file.nksf", "preset_metadata" },
        { "~/Library/Application Support", "preset_metadata" },
    };
    const auto found = relativeTo (home.path(), walkRoots (roots, "preset_metadata"));
    EXPECT_EQ (found, std::vector<std::string>{ "Library/Application Support/V/ok.nksf" });
}

TEST (Discovery, HomeComesFromUserProfileWhenHomeIsUnset)
{
    TemporaryFolder profile;
    touch (profile.path() / "Library/Application Support/V/p.nksf");
    // HOME is unset, so "~" must come from USERPROFILE instead.
    ScopedEnvironmentVariable noHome ("HOME", std::nullopt);
    ScopedEnvironmentVariable userProfile ("USERPROFILE", profile.path().string());

    const auto found = walkRoots (defaultRoots(), "preset_metadata");
    EXPECT_EQ (found,
               std::vector<fs::path>{ profile.path() / "Library/Application Support/V/p.nksf" });
}

TEST (Discovery, TildeBecomesEmptyWithoutAnyHome)
{
    // "~" + an absolute path is that path when neither variable is set (as "~/Documents/..."
    // becomes "/Documents/...").
    TemporaryFolder folder;
    touch (folder.path() / "p.nksf");
    ScopedEnvironmentVariable noHome ("HOME", std::nullopt);
    ScopedEnvironmentVariable noProfile ("USERPROFILE", std::nullopt);

    // With no home at all "~" expands to nothing. For example, "~" followed by "/tmp/abc" walks
    // "/tmp/abc" itself.
    const std::vector<DiscoveryRoot> roots{ { "~" + folder.path().string(), "preset_metadata" } };
    EXPECT_EQ (walkRoots (roots, "preset_metadata"),
               std::vector<fs::path>{ folder.path() / "p.nksf" });
}

TEST_F (DiscoveryInHome, AnEmptyMachineFindsNothing)
{
    EXPECT_TRUE (walkRoots (defaultRoots(), "preset_metadata").empty());
    // An empty root list also yields an empty result.
    EXPECT_TRUE (walkRoots ({}, "preset_metadata").empty());
}

} // namespace
