// Saving the current set to a set folder, loading one, and starting a new empty set. Nothing
// here asks before replacing the set, and nothing saves on its own: only these actions write.
// Failures go to the log only.

#include "MainComponent.h"
#include "PluginStateIO.h"

#include <exception>

namespace
{
const juce::String kSetExtension = ".quorrack";

std::filesystem::path pathOf (const juce::File& file)
{
    return std::filesystem::path (file.getFullPathName().toStdString());
}

// The set folder a chosen path means: the extension is added unless it is there in any case.
juce::File setFolderFor (const juce::File& chosen)
{
    auto path = chosen.getFullPathName();
    if (!path.endsWithIgnoreCase (kSetExtension))
        path += kSetExtension;
    return juce::File (path);
}
} // namespace

void MainComponent::saveSetTo (const juce::File& chosen)
{
    const auto folder = setFolderFor (chosen);
    auto& set = model.project;
    set.project.name = folder.getFileNameWithoutExtension().toStdString();
    try
    {
        const auto& pair = model.controller.snapshots;
        set.snapshots.a = pair.sideA();
        set.snapshots.b = pair.sideB();
        set.snapshots.hasA = pair.hasA();
        set.snapshots.hasB = pair.hasB();
        set.snapshots.morph = pair.morph();
        const auto previous =
            currentSetFile != juce::File() ? pathOf (currentSetFile) : std::filesystem::path{};
        plugin_state_io::writeSlotStates (model.host, set.project.rack, pathOf (folder), previous);
        quor::project::save (set, pathOf (folder));
        currentSetFile = folder;
        refresh();
    }
    catch (const std::exception& e)
    {
        juce::Logger::writeToLog ("Quor Rack save failed: " + juce::String (e.what()));
    }
}

void MainComponent::doSave()
{
    if (currentSetFile != juce::File() && currentSetFile.getParentDirectory().isDirectory())
        saveSetTo (currentSetFile);
    else
        doSaveAs();
}

void MainComponent::doSaveAs()
{
    const auto dir = setsDir();
    dir.createDirectory();
    const auto initial =
        currentSetFile != juce::File()
            ? currentSetFile
            : dir.getChildFile (juce::String::fromUTF8 (model.project.project.name.c_str()) +
                                kSetExtension);
    chooser = std::make_unique<juce::FileChooser> ("Save set as", initial, "*.quorrack", true);
    chooser->launchAsync (
        juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectDirectories |
            juce::FileBrowserComponent::warnAboutOverwriting,
        [safe = juce::Component::SafePointer<MainComponent> (this)] (const juce::FileChooser& fc)
        {
            const auto file = fc.getResult();
            if (auto* self = safe.getComponent(); self != nullptr && file != juce::File())
                self->saveSetTo (file);
        });
}

void MainComponent::doLoad()
{
    const auto dir = setsDir();
    dir.createDirectory();
    chooser = std::make_unique<juce::FileChooser> ("Load set", dir, "*.quorrack", true);
    chooser->launchAsync (
        juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles |
            juce::FileBrowserComponent::canSelectDirectories,
        [safe = juce::Component::SafePointer<MainComponent> (this)] (const juce::FileChooser& fc)
        {
            const auto file = fc.getResult();
            if (auto* self = safe.getComponent())
                self->loadSetFrom (file);
        });
}

void MainComponent::loadSetFrom (const juce::File& chosen)
{
    if (chosen == juce::File())
        return;
    // An answer naming the project.json inside a set folder means that folder.
    const auto folder =
        chosen.getFileName() == "project.json" &&
                chosen.getParentDirectory().getFileName().endsWithIgnoreCase (kSetExtension)
            ? chosen.getParentDirectory()
            : chosen;
    editorWindow.reset();
    try
    {
        auto loaded = quor::project::load (pathOf (folder));
        model.project = std::move (loaded);
        auto& set = model.project;
        set.project.name = folder.getFileNameWithoutExtension().toStdString();
        auto& rack = set.project.rack;
        plugin_state_io::reloadSlots (model.host, model.engine, rack, pathOf (folder));
        currentSetFile = folder;
        midiLockTrack = -1;
        model.controller.snapshots.restore (set.snapshots.a, set.snapshots.hasA, set.snapshots.b,
                                            set.snapshots.hasB, set.snapshots.morph);
        for (const auto& track : rack.tracks())
            if (track.voice && track.voice->targetType == quor::core::TargetType::AudioInput &&
                !track.voice->inputDevice.empty())
            {
                model.engine.setInputDevice (track.voice->inputDevice, model.host, rack);
                break;
            }
        refresh();
    }
    catch (const std::exception& e)
    {
        juce::Logger::writeToLog ("Quor Rack load failed: " + juce::String (e.what()));
    }
}

void MainComponent::doNewSet()
{
    editorWindow.reset();
    model.engine.releaseGraph();
    model.host.clear();
    model.project = AppModel::emptySet();
    model.project.project.projectId = quor::project::generateProjectId();
    currentSetFile = juce::File();
    midiLockTrack = -1;
    model.controller.snapshots.clear();
    model.engine.rebuildGraph (model.host, model.project.project.rack);
    refresh();
}
