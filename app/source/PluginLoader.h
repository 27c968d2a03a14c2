#pragma once

// Putting a VST3 plug-in into a slot of the selected track: a file the musician picks (Ctrl+P
// and the plug-in browser's file button), a plug-in card of the plug-in browser, or a preset
// card of the preset browser, which also applies the preset's stored state, its name and its
// macro page. It exists so that the main component only wires these roads: the loader owns what
// loading needs (the plug-in path cache, its own file chooser, the browsers' two status texts)
// and reaches the rest of the window through the narrow Seams its owner gives it.
//
// What always holds:
// - Every change of the rack goes through Seams::applyCommand or Seams::applyEdit, so the owner
//   stays the one place that applies rack commands; the loader only reads the rack. The plug-in
//   host's instances it changes directly, and then asks for the graph to be rebuilt.
// - An effect slot that is not in the chain gets no instance: the host never keeps one the
//   model knows nothing of. A new effect is appended only once its plug-in has loaded, so a
//   load that fails or never happens leaves the chain as it was.
// - A slot whose state file Kavra did not read (its plug-in was not found, or the state not
//   restored) gets that file restored when the plug-in it names is loaded into it; any other
//   plug-in or a preset gives the slot a fresh state name, and the file stays in the set's
//   folder (plugin_state_io::settleHeldState). So does a file that cannot be restored into its
//   own plug-in even then (damaged, unreadable, its set's folder renamed or removed since the
//   set was opened): the plug-in status line says why. No save then writes over that file.
// - The preset browser applies a preset to the plug-in already in the slot only when it is the
//   card's plug-in (kavra::rack::host::isSamePlugin, the same answer a held file gets).
// - A loaded slot's parameters are the plug-in's current values (what it plays with), never
//   the defaults its controller declares.
// - Code loads only from where PluginCodeSources allows (the VST3 folders, files the musician
//   chose, the library's registry); a card's own path counts only when it names a ".vst3".
// - A bundle may hold several plug-ins. A load takes the one the card, the preset or the path
//   cache names by its unique id (the bundle's first when none is named), and the slot keeps
//   the id of what loaded. A file the musician picks that holds several asks which one, in a
//   menu of their names.
// - Each outcome of a browser's load ends on that browser's status line (showPluginStatus or
//   showPresetStatus) and in pluginBrowserStatus() / presetBrowserStatus(). A load that fails
//   says why on every road, in the same words (kavra/rack/host/FailureText.h): the host finds
//   the cause, the loader tells where the file came from, and the wording says what to do. A
//   load that succeeds leaves no earlier status behind.
// - A chooser's answer or a posted load that arrives after the loader is gone does nothing; an
//   exception thrown by a posted load is logged and shown on its browser's status line, never
//   let out of the message loop.
//
// Message thread only. The model and the seams' targets outlive the loader.
//
// Typical use (the main component owns one and wires the browsers straight to it):
//     PluginLoader::Seams seams;
//     seams.applyEdit = [this] (const quor::core::SlotEdit& edit) { applyEdit_ (edit); };
//     ...
//     PluginLoader loader{ model, std::move (seams) };
//     pluginBrowser.onLoadFile = [this] { loader.doLoadPluginFile(); };

#include "AppModel.h"
#include "hosting/PluginCodeSources.h"
#include "hosting/PluginPathCache.h"
#include "kavra/rack/host/FailureText.h"
#include "quor/core/RackController.h"
#include "quor/library/BrowseIndex.h"
#include "quor/library/PluginIndex.h"
#include "ui/Mode.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

class PluginLoader final
{
public:
    // What the loader needs of the window it works for. All are called on the message thread
    // and must be set.
    struct Seams
    {
        std::function<void (const quor::core::RackCommand&)> applyCommand;
        std::function<void (const quor::core::SlotEdit&)> applyEdit;
        std::function<void()> refresh;
        std::function<void (quor::ui::Mode)> setMode;
        std::function<void()> rebuildGraph;
        // Before an instance is replaced: its editor must not outlive it.
        std::function<void()> closeEditorWindow;
        std::function<juce::File()> libraryRoot;
        // The folder of the set open now (empty for one never saved): where a slot's held state
        // file is restored from when its own plug-in is loaded into it.
        std::function<juce::File()> currentSetFolder;
        std::function<void (const juce::String&)> showPluginStatus;
        std::function<void (const juce::String&)> showPresetStatus;
    };

    PluginLoader (AppModel& model, Seams seams);

    // Asks for a .vst3 (and, when it holds several plug-ins, which one) and loads it; the chosen
    // file is remembered with the plug-in's id under its plug-in's key, so a set that holds it
    // loads it again. `browserKind` is the kind the plug-in browser that asked shows: with "fx"
    // the plug-in goes where an effect card's would (the selected effect, or a new one after the
    // chain), with "instrument" into the voice, otherwise (Ctrl+P) into the selected slot.
    void doLoadPluginFile (const juce::String& browserKind = {});
    // The file road once the file and the plug-in in it (`uniqueId`, the first when empty) are
    // chosen: loads it where doLoadPluginFile says. A failure shows "Couldn't load <file>: it
    // <cause>." on the plug-in browser's status line and adds no slot.
    void loadChosenFile (const juce::String& browserKind, const juce::File& file,
                         const juce::String& uniqueId);
    // Loads the plug-in of `file` with the id (the first one when empty) into the slot and
    // rebuilds the graph; false (and a line in the log) when the slot or the file cannot take
    // it, with the rack unchanged.
    bool loadSlotFromFile (int track, quor::core::SlotSelection target, const juce::File& file,
                           const juce::String& uniqueId = {});
    // An instrument card loads into the voice; an effect card, or any card tapped in a browser
    // that shows effects (browserKind "fx"), into the selected effect, or, when the voice is
    // selected, a new effect slot appended once the plug-in has loaded. The load itself is
    // posted, after "Loading <name>…"; Alt asks where the plug-in is instead.
    void doLoadPluginCard (const quor::library::PluginCard& card, juce::ModifierKeys modifiers,
                           const juce::String& browserKind = {});
    // Applies the preset to the plug-in already in the target slot, else loads the card's
    // plug-in there first; Alt asks where the plug-in is instead. True when the target slot
    // holds a plug-in on return (a new effect only once it has loaded): the page to play it.
    bool doLoadPreset (const quor::library::BrowserCard& card, const juce::File& stateFile,
                       juce::ModifierKeys modifiers);
    void loadEngineThenApply (const quor::library::BrowserCard& card, const juce::File& stateFile,
                              int track, quor::core::SlotSelection target,
                              const juce::File& pluginFile);
    // Empty on success, else the failure text for the status line.
    juce::String applyPresetState (const quor::library::BrowserCard& card,
                                   const juce::File& stateFile, int track,
                                   quor::core::SlotSelection target);
    // Empty when the slot's plug-in and the card's product name each other, else a note
    // naming both.
    juce::String mismatchNote (const quor::library::BrowserCard& card, int track,
                               quor::core::SlotSelection target) const;
    // The first VST3 folder that exists, else the first one named; where the chooser starts.
    static juce::File defaultVst3Dir();

    // Where plug-in code may come from now: the VST3 folders, the path cache's chosen files
    // and the library's registry (PluginCodeSources.h). Loading a set uses it too.
    PluginCodeSources pluginSources() const;

    // The last status texts the loads gave the plug-in and the preset browser.
    const juce::String& pluginBrowserStatus() const noexcept { return pluginStatus; }
    const juce::String& presetBrowserStatus() const noexcept { return presetStatus; }

private:
    // Where a load puts its plug-in: a slot of the track, or a new effect after its chain,
    // appended only once its plug-in has loaded.
    struct LoadTarget
    {
        quor::core::SlotSelection slot{};
        bool appendsEffect = false;

        static LoadTarget newEffect() { return { {}, true }; }
    };

    const quor::core::Rack& rack_() const;
    void setPluginStatus_ (const juce::String& status);
    void setPresetStatus_ (const juce::String& status);
    // Where a card loads: the voice, the selected effect, or a new effect after the chain when
    // the voice is selected; nullopt when that chain is full.
    std::optional<LoadTarget> chooseLoadTarget_ (bool effect);
    // Where a chosen file loads: as a card of the browser's kind, or the selected slot when the
    // browser shows every kind; nullopt on a full chain, as above.
    std::optional<LoadTarget> fileLoadTarget_ (const juce::String& browserKind);
    juce::String fullChainStatus_ (int track) const;
    // The slot the target's instance goes under now (a new effect's is the index it will be
    // appended at), or nullopt with the reason when there is none.
    std::optional<quor::core::SlotSelection> slotFor_ (int track, LoadTarget target,
                                                       kavra::rack::host::LoadFailure& why) const;
    // What a load gives the slot it fills: the sound the slot's own state file holds when the
    // plug-in is the one it names (a plug-in load), or the preset that follows.
    enum class Sound
    {
        ofTheSlot,
        ofAPreset
    };

    // Returns, for the plug-in status line, why the slot's own state file was not read back into
    // its plug-in ("<plug-in> loaded, but the set's sound was not read back: <cause>. ..."), or
    // an empty text.
    juce::String writeLoadedSlot_ (int track, LoadTarget target, quor::core::SlotSelection loaded,
                                   const std::string& name, const juce::File& file, Sound sound);
    // Loads the plug-in and writes its slot: the slot it went into (with writeLoadedSlot_'s text
    // in `notReadBack` when given), or nullopt with the reason in `why` and the rack unchanged.
    std::optional<quor::core::SlotSelection>
        instantiate_ (int track, LoadTarget target, const juce::File& file,
                      const juce::String& uniqueId, Sound sound,
                      kavra::rack::host::LoadFailure& why, juce::String* notReadBack = nullptr);
    // instantiate_, then the graph is rebuilt and the slot's notes stopped; a failure is
    // logged. A slot whose own sound was not read back says why on the plug-in status line.
    std::optional<quor::core::SlotSelection> loadFile_ (int track, LoadTarget target,
                                                        const juce::File& file,
                                                        const juce::String& uniqueId,
                                                        kavra::rack::host::LoadFailure& why);
    void loadPreset_ (const quor::library::BrowserCard& card, const juce::File& stateFile,
                      juce::ModifierKeys modifiers, int track, LoadTarget target);
    void
        loadEngineThenApply_ (const quor::library::BrowserCard& card, const juce::File& stateFile,
                              int track, LoadTarget target, const juce::File& pluginFile,
                              kavra::rack::host::LoadRoad from = kavra::rack::host::LoadRoad::card);
    // Asks for a .vst3 file, starting in the default plug-in folder; the chooser replaces any
    // earlier one. onChosen runs only while this loader exists, with the chosen file or, when
    // the choice is cancelled, juce::File().
    void chooseVst3_ (const juce::String& title,
                      std::function<void (PluginLoader& self, const juce::File& file)> onChosen);
    // Calls onPicked with the id of the plug-in of `file` to load: knownId when not empty; else,
    // when the bundle holds several, the one the musician picks in a menu of their names (a
    // dismissed menu calls onDismissed, when given); else the only one's id, or an empty id for
    // a file that holds none, whose load then fails and says why. The callbacks run only while
    // this loader exists.
    void pickPluginOfBundle_ (
        const juce::File& file, const juce::String& knownId,
        std::function<void (PluginLoader& self, const juce::String& uniqueId)> onPicked,
        std::function<void (PluginLoader& self)> onDismissed = {});
    void locatePluginForCard_ (const quor::library::PluginCard& card, const juce::String& key,
                               bool effect);
    void loadLocatedCard_ (const juce::String& name, const juce::String& key, bool effect,
                           const juce::File& file, const juce::String& uniqueId);
    void locatePluginForPreset_ (const quor::library::BrowserCard& card,
                                 const juce::File& stateFile, int track, LoadTarget target,
                                 const juce::String& key);
    // A preset applied to the plug-in already in the slot replaces the sound of a state file the
    // slot holds unread: the slot takes a fresh state name (settleHeldState).
    void letGoOfHeldState_ (int track, quor::core::SlotSelection target);
    bool isSamePlugin_ (const quor::library::BrowserCard& card, int track,
                        quor::core::SlotSelection target) const;
    // Which plug-in of `file` a card means: its own id, else the one remembered with the key
    // when the path cache gave that file, else none (the bundle's first).
    juce::String pluginIdFor_ (const std::string& cardId, const juce::String& key,
                               const juce::File& file) const;
    // The file a card's plug-in loads from, or nothing; never a path outside pluginSources().
    std::optional<juce::File> cardPlugin_ (const std::string& path, const std::string& vendor,
                                           const std::string& product) const;
    void rememberChosenFile_ (int track, quor::core::SlotSelection target, const juce::File& file);
    // Runs a posted load of `name`; an exception is logged and shown on the plug-in browser's
    // (or with `preset`, the preset browser's) status line instead of escaping the message loop.
    void guarded_ (const juce::String& name, bool preset, const std::function<void()>& action);

    AppModel& model;
    Seams seams;
    PluginPathCache pathCache;
    std::unique_ptr<juce::FileChooser> chooser;
    juce::String pluginStatus;
    juce::String presetStatus;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PluginLoader)
    JUCE_DECLARE_NON_COPYABLE (PluginLoader)
};
