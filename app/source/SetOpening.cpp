#include "SetOpening.h"

#include "FilePath.h"
#include "SetFolderWriter.h"
#include "kavra/rack/host/FailureText.h"

namespace set_opening
{
namespace
{

// The set in the folder. The JSON library's refusal of a damaged project.json names neither the
// file nor the set: it is told with both.
quor::project::ProjectFile readSet (const juce::File& folder)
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

// Publishes the graph of what the host holds now, as far as it can be built; a throw is already
// told by the caller.
void publishWhatLoaded (AppModel& model)
{
    try
    {
        model.engine.rebuildGraph (model.host, model.project.project.rack);
    }
    catch (...)
    {
    }
}

// The slots' plug-ins and states, loaded again into the model's rack. A plug-in that throws
// stops the reload inside it, at its slot, and one that throws as the graph is built is left out
// of it; what else throws leaves no telling how far it got, and is told as it is, with what
// loaded before it playing.
void reload (AppModel& model, const juce::File& folder, const PluginCodeSources& sources,
             Opened& opened)
{
    try
    {
        opened.reload = plugin_state_io::reloadSlots (
            model.host, model.engine, model.project.project.rack, pathOf (folder), sources);
        opened.outcome = opened.reload.stopped ? Outcome::partWay : Outcome::whole;
        opened.text = kavra::rack::host::setLoadNotes (model.project, opened.reload);
    }
    catch (...)
    {
        opened.outcome = Outcome::partWay;
        opened.text = "Loading the set's plug-ins stopped (" +
                      kavra::rack::host::exceptionText (std::current_exception()) +
                      "), and Save asks where to save the set.";
        publishWhatLoaded (model);
    }
}

// The first track whose voice is a live input with a device names the input device to open.
void openLiveInput (AppModel& model)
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

// The one ending of a set that was read, however far its reload got.
void finish (AppModel& model, const juce::File& folder, Outcome outcome, const Seams& seams)
{
    const auto& s = model.project.snapshots;
    model.controller.snapshots.restore (s.a, s.hasA, s.b, s.hasB, s.morph);
    model.midiLockTrack = -1;
    // What stopped part way is not the set Command+S would write back over its folder unasked.
    seams.recordOpenSet (outcome == Outcome::whole ? folder : juce::File(), folder);
    openLiveInput (model);
    seams.refresh();
    for (const auto& line : kavra::rack::host::keptEffectLines (model.project))
        juce::Logger::writeToLog ("Quor Rack: " + line);
}

} // namespace

Opened openSet (AppModel& model, const juce::File& folder, const PluginCodeSources& sources,
                const Seams& seams)
{
    Opened opened;
    set_folder_writer::recoverSetAt (folder);
    quor::project::ProjectFile read;
    try
    {
        read = readSet (folder);
    }
    catch (...)
    {
        opened.text = kavra::rack::host::exceptionText (std::current_exception());
        return opened;
    }
    seams.closeEditor();
    model.project = std::move (read);
    model.project.project.name = folder.getFileNameWithoutExtension().toStdString();
    reload (model, folder, sources, opened);
    finish (model, folder, opened.outcome, seams);
    return opened;
}

} // namespace set_opening
