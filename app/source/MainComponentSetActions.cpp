// Saving the current set to a set folder, loading one, and starting a new empty set. A failed
// save or load goes to the log and to an alert over the window; the file choosers answer
// asynchronously, each replacing the previous one.

#include "ChooserAnswers.h"
#include "FilePath.h"
#include "MainComponent.h"
#include "PluginEditorWindow.h"
#include "SetFolderWriter.h"
#include "SetOpening.h"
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

// Where "Save set as" opens: in the folder, with the set's folder name. A dialog given an
// existing folder opens inside it, so an existing set is offered by its name alone (which
// means the same folder once the extension is appended).
juce::File saveAsStart (const juce::File& folder, const juce::String& name)
{
    const auto set = folder.getChildFile (name + kSetExtension);
    return set.isDirectory() ? folder.getChildFile (name) : set;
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
    saveSet_ (setFolderFor (folder), std::nullopt);
}

void MainComponent::saveSet_ (const juce::File& target,
                              const std::optional<set_folder_writer::OpenedFolder>& openedFrom)
{
    // The set keeps the name and the path the musician gave it, also when that is a link to a
    // folder kept elsewhere: the save writes into that folder and leaves the link as it is. A
    // save killed there between its two moves is finished first, so the link leads to the set.
    set_folder_writer::recoverSetAt (target);
    const auto place = set_folder_writer::placeOf (target, openedFrom);
    if (place.refusal.isNotEmpty())
    {
        reportSetProblem_ ("Couldn't save the set", "Quor Rack save failed: ", place.refusal);
        return;
    }
    auto& project = model.project;
    project.project.name = target.getFileNameWithoutExtension().toStdString();
    auto setAside = set_state_files::stillSetAside (project.project.rack, setAsideUntold);
    setAsideUntold.clear();
    try
    {
        const auto& pair = model.controller.snapshots;
        project.snapshots = { pair.hasA(), pair.hasB(), pair.sideA(), pair.sideB(), pair.morph() };
        const auto previous = set_state_files::previousFolder (setFilesFolder, place.folder);
        // Written beside the folder and put in its place in one step: a crash mid-save leaves
        // the whole old set or the whole new one.
        set_folder_writer::writeAtomically (
            place,
            [&] (const juce::File& staging)
            {
                set_state_files::writeStates (model.host, project, staging, previous, place.folder,
                                              setAside);
                quor::project::save (project, pathOf (staging));
                set_state_files::checkNamedStates (project, staging, setFilesFolder, heldStates);
            });
        recordOpenSet_ (target, target);
        refresh();
        if (!setAside.empty())
            reportSetProblem_ (
                "The set was saved, and a state file that was not restored was set aside",
                "Quor Rack saved the set, setting aside: ",
                kavra::rack::host::setAsideNote (setAside));
    }
    catch (...)
    {
        setAsideUntold = std::move (setAside);
        reportSetProblem_ ("Couldn't save the set", "Quor Rack save failed: ",
                           kavra::rack::host::exceptionText (std::current_exception()));
    }
}

void MainComponent::recordOpenSet_ (const juce::File& setFile, const juce::File& filesFolder)
{
    currentSetFile = setFile;
    setFilesFolder = filesFolder;
    openedFolder = set_folder_writer::openedFolderAt (filesFolder);
    heldStates = set_state_files::keptStates (model.project, filesFolder);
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
    // Save writes over the folder the set came from and no other; Save As goes where it is told.
    if (currentSetFile != juce::File() && currentSetFile.getParentDirectory().isDirectory())
        saveSet_ (currentSetFile, openedFolder);
    else
        doSaveAs();
}

juce::File MainComponent::saveAsOffer() const
{
    const auto own = currentSetFile != juce::File() ? currentSetFile : setFilesFolder;
    if (own != juce::File())
        return saveAsStart (own.getParentDirectory(), own.getFileNameWithoutExtension());
    return saveAsStart (quor::app::userSetsDir(),
                        juce::String::fromUTF8 (model.project.project.name.c_str()));
}

void MainComponent::doSaveAs()
{
    quor::app::userSetsDir().createDirectory();
    chooser =
        std::make_unique<juce::FileChooser> ("Save set as", saveAsOffer(), "*.quorrack", true);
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
    set_opening::Seams seams;
    seams.closeEditor = [this] { closeEditorWindow_(); };
    seams.recordOpenSet = [this] (const juce::File& setFile, const juce::File& filesFolder)
    { recordOpenSet_ (setFile, filesFolder); };
    seams.refresh = [this] { refresh(); };
    const auto opened = set_opening::openSet (model, folder, loader.pluginSources(), seams);
    using set_opening::Outcome;
    if (opened.outcome == Outcome::notRead)
        reportSetProblem_ ("Couldn't load the set", "Quor Rack load failed: ", opened.text);
    else if (opened.outcome == Outcome::partWay)
        reportSetProblem_ ("Loading the set stopped part way",
                           "Quor Rack load stopped part way: ", opened.text);
    else if (opened.text.isNotEmpty())
        reportSetProblem_ ("The set loaded, but not all of it",
                           "Quor Rack loaded the set with problems: ", opened.text);
}

void MainComponent::doNewSet()
{
    closeEditorWindow_();
    model.engine.releaseGraph();
    model.host.clear();
    model.project = AppModel::emptySet();
    model.project.project.projectId = quor::project::generateProjectId();
    recordOpenSet_ ({}, {});
    model.midiLockTrack = -1;
    model.controller.snapshots.clear();
    rebuildGraph_();
    refresh();
}
