/*
 * Checks that a fresh AppModel starts with an untitled, empty set and a started engine. It also
 * checks that the controller works on the project's own rack, even after the project is replaced,
 * and that building and destroying a model writes no file into the temporary HOME.
 */
#include "AppModel.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <regex>

namespace
{
using testsupport::TempHome;

class AppModelTest : public TempHome
{
};

TEST_F (AppModelTest, StartsWithAnUntitledEmptySetAndRunningEngine)
{
    AppModel model;
    const auto& project = model.project.project;
    EXPECT_EQ (project.name, "Untitled set");
    EXPECT_EQ (project.origin, "quor-rack");
    EXPECT_TRUE (project.pairedProjectId.empty());
    // The id must be lowercase hex in 8-4-4-4-12 groups, with version digit 4 and a variant digit
    // of 8, 9, a or b, which is the form of a random UUID.
    EXPECT_TRUE (std::regex_match (
        project.projectId,
        std::regex ("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
    EXPECT_EQ (project.rack, quor::core::Rack());
    EXPECT_FALSE (model.project.snapshots.hasA);
    EXPECT_FALSE (model.project.snapshots.hasB);
    EXPECT_TRUE (model.project.unknownKeys.empty());
    EXPECT_TRUE (model.engine.isStarted());
}

TEST_F (AppModelTest, ControllerWorksOnTheProjectsOwnRack)
{
    AppModel model;
    model.controller.apply (quor::core::SelectTrack{ 5 });
    model.controller.apply (quor::core::ToggleMuteTrack{ 2 });
    EXPECT_EQ (model.project.project.rack.selectedTrack(), 5);
    EXPECT_TRUE (model.project.project.rack.track (2).muted);

    // A loaded set replaces the project in place: the controller still sees the new rack.
    auto loaded = AppModel::emptySet();
    loaded.project.rack.setSelectedTrack (9);
    // Assigning a whole new set must leave the controller on the same rack object. The address
    // check below shows that it refers into the project rather than holding a copy.
    model.project = loaded;
    EXPECT_EQ (model.controller.rack.selectedTrack(), 9);
    EXPECT_EQ (&model.controller.rack, &model.project.project.rack);
}

TEST_F (AppModelTest, BuildingTheModelWritesNoFile)
{
    {
        // The model lives only inside this block, so files written while it is destroyed are
        // caught by the checks too.
        AppModel model;
    }
    EXPECT_FALSE (support().getChildFile ("plugin-paths.json").exists());
    EXPECT_FALSE (home.getChildFile ("Music").exists());
}
} // namespace
