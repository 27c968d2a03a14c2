// Saving the current set to a set folder, loading one, and starting a new empty set. Outcomes
// go to the log only; the file choosers answer asynchronously, each replacing the previous one.

#include "MainComponent.h"
#include "PluginEditorWindow.h"
#include "PluginStateIO.h"
#include "SetFolderWriter.h"

namespace
{
const juce::String kSetExtension (".quorrack");

// The chooser's flags: save mode, folders selectable, a warning before overwriting.
constexpr int kSaveFlags = juce::FileBrowserComponent::saveMode |
                           juce::FileBrowserComponent::canSelectDirectories |
                           juce::FileBrowserComponent::warnAboutOverwriting;
// Open mode, files and folders selectable.
constexpr int kLoadFlags = juce::FileBrowserComponent::openMode |
                           juce::FileBrowserComponent::canSelectFiles |
                           juce::FileBrowserComponent::canSelectDirectories;

std::filesystem::path pathOf (const juce::File& file)
{
    return std::filesystem::path (file.getFullPathName().toStdString());
}
} // namespace

juce::File MainComponent::setFolderFor (const juce::File& chosen)
{
    auto path = chosen.getFullPathName();
    if (!path.endsWithIgnoreCase (kSetExtension))
        path += kSetExtension;
    return juce::File (path);
}

void MainComponent::saveSetTo (const juce::File& folder)
{
    const auto target = setFolderFor (folder);
    auto& project = model.project;
    project.project.name = target.getFileNameWithoutExtension().toStdString();
    try
    {
        const auto& pair = model.controller.snapshots;
        project.snapshots = { pair.hasA(), pair.hasB(), pair.sideA(), pair.sideB(), pair.morph() };
        const auto previous =
            currentSetFile == juce::File() ? std::filesystem::path() : pathOf (currentSetFile);
        // Written beside the folder and exchanged with it in one step: a crash mid-save leaves
        // the whole old set or the whole new one.
        set_folder_writer::writeAtomically (target,
                                            [&] (const juce::File& staging)
                                            {
                                                plugin_state_io::writeSlotStates (
                                                    model.host, project.project.rack,
                                                    pathOf (staging), previous);
                                                quor::project::save (project, pathOf (staging));
                                            });
        currentSetFile = target;
        refresh();
    }
    catch (const std::exception& e)
    {
        juce::Logger::writeToLog ("Quor Rack save failed: " + juce::String::fromUTF8 (e.what()));
    }
    catch (...)
    {
        juce::Logger::writeToLog ("Quor Rack save failed: unknown error");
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
    const auto sets = quor::app::userSetsDir();
    sets.createDirectory();
    const auto initial =
        currentSetFile != juce::File()
            ? currentSetFile
            : sets.getChildFile (juce::String::fromUTF8 (model.project.project.name.c_str()) +
                                 kSetExtension);
    chooser = std::make_unique<juce::FileChooser> ("Save set as", initial, "*.quorrack", true);
    chooser->launchAsync (kSaveFlags,
                          [safe = juce::Component::SafePointer<MainComponent> (this)] (
                              const juce::FileChooser& answer)
                          {
                              const auto file = answer.getResult();
                              if (auto* self = safe.getComponent();
                                  self != nullptr && file != juce::File())
                                  self->saveSetTo (file);
                          });
}

void MainComponent::doLoad()
{
    const auto sets = quor::app::userSetsDir();
    sets.createDirectory();
    chooser = std::make_unique<juce::FileChooser> ("Load set", sets, "*.quorrack", true);
    chooser->launchAsync (kLoadFlags,
                          [safe = juce::Component::SafePointer<MainComponent> (this)] (
                              const juce::FileChooser& answer)
                          {
                              const auto file = answer.getResult();
                              if (auto* self = safe.getComponent())
                                  self->loadSetFrom (file);
                          });
}

void MainComponent::loadSetFrom (const juce::File& folder)
{
    if (folder == juce::File())
        return;
    closeEditorWindow_();
    bool replaced = false;
    try
    {
        auto loaded = quor::project::load (pathOf (folder));
        model.project = std::move (loaded);
        replaced = true;
        auto& project = model.project;
        project.project.name = folder.getFileNameWithoutExtension().toStdString();
        plugin_state_io::reloadSlots (model.host, model.engine, project.project.rack,
                                      pathOf (folder), pluginSources_());
        currentSetFile = folder;
        midiLockTrack = -1;
        const auto& s = project.snapshots;
        model.controller.snapshots.restore (s.a, s.hasA, s.b, s.hasB, s.morph);
        applyLiveInputDevice_();
        refresh();
    }
    catch (const std::exception& e)
    {
        juce::Logger::writeToLog ("Quor Rack load failed: " + juce::String::fromUTF8 (e.what()));
        // The record is no longer the set that Command+S would write back: saving asks where.
        if (replaced)
            currentSetFile = juce::File();
    }
    catch (...)
    {
        juce::Logger::writeToLog ("Quor Rack load failed: unknown error");
        if (replaced)
            currentSetFile = juce::File();
    }
}

void MainComponent::applyLiveInputDevice_()
{
    auto& rack = model.project.project.rack;
    for (const auto& track : rack.tracks())
        if (track.voice && track.voice->targetType == quor::core::TargetType::AudioInput &&
            !track.voice->inputDevice.empty())
        {
            model.engine.setInputDevice (track.voice->inputDevice, model.host, rack);
            return;
        }
}

void MainComponent::doNewSet()
{
    closeEditorWindow_();
    model.engine.releaseGraph();
    model.host.clear();
    model.project = AppModel::emptySet();
    model.project.project.projectId = quor::project::generateProjectId();
    currentSetFile = juce::File();
    midiLockTrack = -1;
    model.controller.snapshots.clear();
    rebuildGraph_();
    refresh();
}
