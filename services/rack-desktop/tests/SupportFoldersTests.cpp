/*
 * Checks the folder paths the application derives from HOME, and the move of entries from the old
 * support folder into the new one. Every test runs in the fixture's temporary HOME, so each
 * expected path is a child of `home`. moveOldSupportEntries is called directly with both folders,
 * so each case can fill both sides before the move.
 */
#include "TestSupport.h"

#include "hosting/SupportFolders.h"

#include <set>

using namespace quor::app;

namespace
{
class SupportFolders : public testsupport::TempHome
{
protected:
    // Lists only the direct children of dir, files and folders alike, by file name. Hidden entries
    // are included, as the .hidden expectation needs. A set makes the comparison independent of
    // listing order.
    static std::set<juce::String> namesIn (const juce::File& dir)
    {
        std::set<juce::String> names;
        for (const auto& f : dir.findChildFiles (juce::File::findFilesAndDirectories, false))
            names.insert (f.getFileName());
        return names;
    }
};
} // namespace

// Asking for a path must not create it: after the queries, neither the support folder nor the sets
// folder exists. With no old folder present, supportDir() gives the same path as
// supportDirWithoutMove().
TEST_F (SupportFolders, FoldersFollowHomeAndAreNotCreated)
{
    EXPECT_EQ (supportDir(), home.getChildFile (".config/Kavra"));
    EXPECT_EQ (supportDirWithoutMove(), home.getChildFile (".config/Kavra"));
    EXPECT_EQ (oldSupportDir(), home.getChildFile (".config/Kavra Rack"));
    EXPECT_EQ (userSetsDir(), home.getChildFile ("Music/Kavra Rack/Sets"));
    EXPECT_FALSE (supportDir().exists());
    EXPECT_FALSE (userSetsDir().exists());
}

TEST_F (SupportFolders, SetsFollowTheMusicFolderTheDesktopNames)
{
    // The user-dirs.dirs entry is written with $HOME, so it resolves inside the temporary home.
    // The sets folder then hangs below the named music folder instead of below Music.
    ASSERT_TRUE (home.getChildFile ("Musik").createDirectory());
    ASSERT_TRUE (testsupport::writeRaw (home.getChildFile (".config/user-dirs.dirs"),
                                        "XDG_MUSIC_DIR=\"$HOME/Musik\"\n"));
    EXPECT_EQ (userSetsDir(), home.getChildFile ("Musik/Kavra Rack/Sets"));
}

TEST_F (SupportFolders, OldEntriesMoveInExceptThoseWhoseNamesExist)
{
    const auto oldDir = oldSupportDir();
    const auto newDir = supportDirWithoutMove();
    ASSERT_TRUE (testsupport::writeRaw (oldDir.getChildFile ("plugin-paths.json"), "old paths"));
    ASSERT_TRUE (testsupport::writeRaw (oldDir.getChildFile ("midi-routing.json"), "old routing"));
    ASSERT_TRUE (testsupport::writeRaw (oldDir.getChildFile (".hidden"), "hidden"));
    ASSERT_TRUE (oldDir.getChildFile ("Library/index/browser-index.json").create().wasOk());
    // A file of the same name already in the new folder wins: it keeps its content and the old
    // file stays where it is, so the move never overwrites.
    ASSERT_TRUE (testsupport::writeRaw (newDir.getChildFile ("midi-routing.json"), "new routing"));

    moveOldSupportEntries (oldDir, newDir);

    EXPECT_EQ (namesIn (newDir), (std::set<juce::String>{ "plugin-paths.json", "midi-routing.json",
                                                          ".hidden", "Library" }));
    EXPECT_EQ (newDir.getChildFile ("plugin-paths.json").loadFileAsString(), "old paths");
    EXPECT_EQ (newDir.getChildFile ("midi-routing.json").loadFileAsString(), "new routing");
    EXPECT_TRUE (newDir.getChildFile ("Library/index/browser-index.json").existsAsFile());

    // The entry that could not move keeps the old folder alive.
    EXPECT_EQ (namesIn (oldDir), (std::set<juce::String>{ "midi-routing.json" }));
    EXPECT_EQ (oldDir.getChildFile ("midi-routing.json").loadFileAsString(), "old routing");
}

TEST_F (SupportFolders, AnOldFolderLeftEmptyIsDeletedAndAMissingOneChangesNothing)
{
    const auto oldDir = oldSupportDir();
    const auto newDir = supportDirWithoutMove();

    moveOldSupportEntries (oldDir, newDir);
    EXPECT_FALSE (newDir.exists()) << "nothing to move must not create the support folder";

    // An entry whose name starts with a dot still counts and moves. Once that leaves the old
    // folder empty, the folder is deleted.
    ASSERT_TRUE (testsupport::writeRaw (oldDir.getChildFile (".only-hidden"), "x"));
    moveOldSupportEntries (oldDir, newDir);
    EXPECT_FALSE (oldDir.exists());
    EXPECT_TRUE (newDir.getChildFile (".only-hidden").existsAsFile());

    ASSERT_TRUE (oldDir.createDirectory()); // an empty old folder is simply removed
    moveOldSupportEntries (oldDir, newDir);
    EXPECT_FALSE (oldDir.exists());
}
