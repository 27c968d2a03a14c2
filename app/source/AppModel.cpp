#include "AppModel.h"

#include "kavra/rack/host/SamePlugin.h"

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
    // A plug-in loaded into a slot keeps the slot's snapshot entries only when it is the one
    // the slot held: the same answer a preset and a held state file get.
    controller.setSamePluginCheck ([] (const quor::core::Slot& held, const quor::core::Slot& put)
                                   { return kavra::rack::host::isSamePlugin (held, put); });
    engine.start();
}

quor::project::ProjectFile AppModel::emptySet()
{
    quor::project::ProjectFile set;
    set.project.name = "Untitled set";
    set.project.origin = "quor-rack";
    return set;
}
