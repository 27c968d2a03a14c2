#pragma once

// Opening a set folder, as "Load set…", Command+O and the set panel's rows do: its project.json
// is read, the model's set is replaced by it, and every slot's plug-in and state is loaded again
// (plugin_state_io::reloadSlots). It stands apart from the window so that the window only shows
// what became of the set; the set's own state is put in place here, by one ending, whatever the
// reload did.
//
// What always holds:
// - A save killed between its two moves (on a drive without the one-step exchange) is finished
//   first where the folder, or the link the musician opens, leads
//   (set_folder_writer::recoverSetAt), so the set opens whole as its last save left it.
// - A folder whose set cannot be read changes nothing: the set open before stays as it was,
//   playing, with its snapshots, its folder, its MIDI lock and its plug-in editor.
// - Once the set was read it is the open set, whether every slot loaded or the reload stopped
//   part way (a plug-in threw while it was loaded). For both, the one ending puts its A/B and
//   morph in the rack controller (the entries the set keeps apart stay with it), releases the
//   MIDI lock, has the window record its folder, opens its live input and refreshes the view;
//   the graph of the slots that loaded is published and plays. So a save writes this set's
//   snapshots, never the previous set's, and moving the morph drives this set's plug-ins.
// - What throws outside a slot (the graph's build, another step of the reload) still ends with
//   the graph of what can play published, and is told as it is.
// - After a reload that stopped part way the set has no set file (Save asks where, starting at
//   its folder), and its folder stays where its state files come from. The slots restored before
//   the one that threw are as a whole load leaves them; that one and the slots after it hold their
//   files, so no save writes over a file that was not restored.
//
// Message thread only. The model and the seams' targets outlive the call.
//
// Typical use (the main component's loadSetFrom):
//     const auto opened = set_opening::openSet (model, folder, loader.pluginSources(), seams);
//     if (opened.outcome == set_opening::Outcome::notRead) ... show opened.text

#include "AppModel.h"
#include "PluginStateIO.h"
#include "hosting/PluginCodeSources.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace set_opening
{

// What the opening needs of the window. Each is called on the message thread and must be set.
struct Seams
{
    // Closes the previous set's plug-in editor: called once the folder's set was read, before
    // the rack is replaced.
    std::function<void()> closeEditor;
    // The window's record of the open set: its set file (empty: Save asks where) and the folder
    // its state files are in.
    std::function<void (const juce::File& setFile, const juce::File& filesFolder)> recordOpenSet;
    std::function<void()> refresh;
};

enum class Outcome
{
    notRead, // the folder's set could not be read: nothing changed
    whole,   // every slot's plug-in was tried (some may be missing or unrestored: `text`)
    partWay  // the reload stopped at a plug-in that threw
};

struct Opened
{
    Outcome outcome = Outcome::notRead;
    // For the musician: why the set was not read, else what the opened set tells
    // (kavra::rack::host::setLoadNotes), empty for a set that loaded whole.
    juce::String text;
    plugin_state_io::ReloadReport reload;
};

Opened openSet (AppModel& model, const juce::File& folder, const PluginCodeSources& sources,
                const Seams& seams);

} // namespace set_opening
