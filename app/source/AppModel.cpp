#include "AppModel.h"

AppModel::AppModel()
    : AppModel (JucePluginHost::kMaxStateFileBytes)
{
}

AppModel::AppModel (std::uint64_t maxStateBytes)
    : project (emptySet())
    , host (maxStateBytes)
    , controller (project.project.rack, &host)
{
    project.project.projectId = quor::project::generateProjectId();
    engine.start();
}

quor::project::ProjectFile AppModel::emptySet()
{
    quor::project::ProjectFile set;
    set.project.name = "Untitled set";
    set.project.origin = "quor-rack";
    return set;
}
