#include "TestSupport.h"

#include "hosting/SupportFolders.h"

// Runs in a process of its own: supportDir() moves the old folder's entries on its first call
// in the process only. Nothing else in this executable may call it first.

namespace
{
class SupportDirFirstCall : public testsupport::TempHome
{
};
} // namespace

TEST_F (SupportDirFirstCall, MovesTheOldFolderOnceAndNeverAgainInTheSameRun)
{
    const auto oldDir = home.getChildFile (".config/Kavra Rack");
    ASSERT_TRUE (testsupport::writeRaw (oldDir.getChildFile ("plugin-paths.json"), "paths"));

    const auto dir = quor::app::supportDir();
    EXPECT_EQ (dir, home.getChildFile (".config/Kavra"));
    EXPECT_EQ (dir.getChildFile ("plugin-paths.json").loadFileAsString(), "paths");
    EXPECT_FALSE (oldDir.exists());

    // A later old folder stays where it is for the rest of the run.
    ASSERT_TRUE (testsupport::writeRaw (oldDir.getChildFile ("midi-routing.json"), "routing"));
    EXPECT_EQ (quor::app::supportDir(), dir);
    EXPECT_TRUE (oldDir.getChildFile ("midi-routing.json").existsAsFile());
    EXPECT_FALSE (dir.getChildFile ("midi-routing.json").exists());
}
