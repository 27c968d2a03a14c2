// Saving the current set to a set folder, loading one, and starting a new empty set. A failed
// save or load goes to the log and to an alert over the window; the file choosers answer
// asynchronously, each replacing the previous one.

#include "ChooserAnswers.h"
#include "FilePath.h"
#include "MainComponent.h"
#include "PluginEditorWindow.h"
#include "SetFolderWriter.h"
#include "SetStateFiles.h"
#include "kavra/rack/host/FailureText.h"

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

// The set folder that holds the path, or juce::File() when no folder on its way is a set.
juce::File enclosingSet (const juce::File& path)
{
    for (auto folder = path.getParentDirectory(); folder != folder.getParentDirectory();
         folder = folder.getParentDirectory())
        if (folder.getFileName().endsWithIgnoreCase (kSetExtension))
            return folder;
    return {};
}

// Where "Save set as" opens: in the folder, with the set's folder name. A dialog given an
// existing folder opens inside it, so an existing set is offered by its name alone (which
// means the same folder once the extension is appended).
juce::File saveAsStart (const juce::File& folder, const juce::String& name)
{
    const auto set = folder.getChildFile (name + kSetExtension);
    return set.isDirectory() ? folder.getChildFile (name) : set;
}

// The set in the folder. The JSON library's refusal of a damaged project.json names neither the
// file nor the set: it is told with both.
quor::project::ProjectFile loadProject (const juce::File& folder)
{
    try
    {
        return quor::project::load (pathOf (folder));
    }
    catch (const nlohmann::json::exception& e)
    {
        throw std::runtime_error ("project.json in " + pathOf (folder).string() +
                                  " is damaged: " + e.what());
    }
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
    // A set inside another would be copied along by every save of the outer one and never be
    // listed: refused before anything changes.
    if (const auto outer = enclosingSet (target); outer != juce::File())
    {
        reportSetProblem_ ("Couldn't save the set", "Quor Rack save failed: ",
                           kavra::rack::host::setInsideSetText (outer.getFileName()));
        return;
    }
    // Saving replaces the whole folder: over a folder its owner made read-only, that would undo
    // their choice and leave the old copy undeletable.
    if (const auto locked = set_folder_writer::readOnlyPart (target); locked != juce::File())
    {
        reportSetProblem_ (
            "Couldn't save the set", "Quor Rack save failed: ",
            kavra::rack::host::readOnlySetText (
                locked.getFullPathName(), set_folder_writer::isOnReadOnlyFileSystem (locked)));
        return;
    }
    auto& project = model.project;
    project.project.name = target.getFileNameWithoutExtension().toStdString();
    try
    {
        const auto& pair = model.controller.snapshots;
        project.snapshots = { pair.hasA(), pair.hasB(), pair.sideA(), pair.sideB(), pair.morph() };
        const auto previous = set_state_files::previousFolder (setFilesFolder, target);
        std::vector<juce::String> setAside;
        // Written beside the folder and put in its place in one step: a crash mid-save leaves
        // the whole old set or the whole new one.
        set_folder_writer::writeAtomically (
            target,
            [&] (const juce::File& staging)
            {
                set_state_files::writeStates (model.host, project, staging, previous, target,
                                              setAside);
                quor::project::save (project, pathOf (staging));
                set_state_files::checkNamedStates (project, staging, setFilesFolder);
            });
        currentSetFile = target;
        setFilesFolder = target;
        refresh();
        if (!setAside.empty())
            reportSetProblem_ (
                "The set was saved, and a state file that was not restored was set aside",
                "Quor Rack saved the set, setting aside: ",
                kavra::rack::host::setAsideNote (setAside));
    }
    catch (...)
    {
        reportSetProblem_ ("Couldn't save the set", "Quor Rack save failed: ",
                           kavra::rack::host::exceptionText (std::current_exception()));
    }
}

void MainComponent::reportSetProblem_ (const juce::String& title, const juce::String& logPrefix,
                                       const juce::String& reason)
{
    // One line in the log, however many the window shows.
    juce::Logger::writeToLog (logPrefix + reason.replace ("\n", " / "));
    setProblemText = title + "\n" + reason;
    problemAlert =
        std::make_unique<juce::AlertWindow> (title, reason, juce::MessageBoxIconType::WarningIcon);
    // Inside the window on screen, whose width then bounds the alert's (the screen's would not).
    if (isShowing())
        addChildComponent (*problemAlert);
    problemAlert->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
    problemAlert->enterModalState (true,
                                   juce::ModalCallbackFunction::create (
                                       [safe = juce::Component::SafePointer<MainComponent> (this),
                                        shown = problemAlert.get()] (int)
                                       {
                                           // Not deleted inside its own modal callback: one message
                                           // later.
                                           juce::MessageManager::callAsync (
                                               [safe, shown]
                                               {
                                                   if (auto* self = safe.getComponent();
                                                       self != nullptr &&
                                                       self->problemAlert.get() == shown)
                                                       self->problemAlert.reset();
                                               });
                                       }),
                                   false);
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
            ? saveAsStart (currentSetFile.getParentDirectory(),
                           currentSetFile.getFileNameWithoutExtension())
            : saveAsStart (sets, juce::String::fromUTF8 (model.project.project.name.c_str()));
    chooser = std::make_unique<juce::FileChooser> ("Save set as", initial, "*.quorrack", true);
    chooser->launchAsync (kSaveFlags,
                          [safe = juce::Component::SafePointer<MainComponent> (this)] (
                              const juce::FileChooser& answer)
                          {
                              // A native dialog answers an existing set with the
                              // project.json inside it.
                              const auto file = chooser_answers::setFolder (answer.getResult());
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
                              // A native dialog opens files only: it answers with the
                              // project.json inside the set.
                              const auto file = chooser_answers::setFolder (answer.getResult());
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
        auto loaded = loadProject (folder);
        model.project = std::move (loaded);
        replaced = true;
        auto& project = model.project;
        project.project.name = folder.getFileNameWithoutExtension().toStdString();
        const auto reload =
            plugin_state_io::reloadSlots (model.host, model.engine, project.project.rack,
                                          pathOf (folder), loader.pluginSources());
        currentSetFile = folder;
        setFilesFolder = folder;
        midiLockTrack = -1;
        const auto& s = project.snapshots;
        model.controller.snapshots.restore (s.a, s.hasA, s.b, s.hasB, s.morph);
        applyLiveInputDevice_();
        refresh();
        for (const auto& line : kavra::rack::host::keptEffectLines (project))
            juce::Logger::writeToLog ("Quor Rack: " + line);
        if (const auto notes = kavra::rack::host::setLoadNotes (project, reload);
            notes.isNotEmpty())
            reportSetProblem_ ("The set loaded, but not all of it",
                               "Quor Rack loaded the set with problems: ", notes);
    }
    catch (...)
    {
        reportSetProblem_ ("Couldn't load the set", "Quor Rack load failed: ",
                           kavra::rack::host::exceptionText (std::current_exception()));
        // The record is no longer the set that Command+S would write back: saving asks where.
        // Its files stay where they were read, and each slot holds its own: the plug-in that
        // failed may hold part of its state, those after it none, so a save carries every file
        // as it is.
        if (replaced)
        {
            currentSetFile = juce::File();
            setFilesFolder = folder;
            set_state_files::holdEveryStateFile (model.host, model.project.project.rack);
        }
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
    setFilesFolder = juce::File();
    midiLockTrack = -1;
    model.controller.snapshots.clear();
    rebuildGraph_();
    refresh();
}
