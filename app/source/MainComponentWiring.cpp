// Where the main component connects the views', the audio engine's and the refresher's
// callbacks to its actions and to rack-controller commands. Every callback runs on the message
// thread; those that other threads post (controller actions, refresh progress and result) hold
// a SafePointer and do nothing once the component is gone.

#include "MacroRows.h"
#include "MainComponent.h"
#include "ui/PerformRules.h"
#include "ui/seams/RackDefaultRailModel.h"

// Gives the controller a function that reads the macro rows from the host for the project's rack.
// It also routes every morph position the pump hands on through a SetMorph command. The command is
// applied before pushMorphedRowValues runs, so the push sees the new position.
void MainComponent::connectModel_()
{
    model.controller.setCaptureSource (
        [this]
        { return quor::hosting::captureMacroRows (model.host, model.project.project.rack); });
    // Capture, recall and the morph bar all request positions through morphPump; only this
    // function turns a position into a command.
    morphPump.apply = [this] (float position)
    {
        model.controller.apply (quor::core::SetMorph{ position });
        pushMorphedRowValues();
    };
}

// Without a rail model from outside, the component makes a default one and owns it in ownedRail.
// The rail pointer then points into ownedRail, so ownedRail has to live as long as any use of
// rail.
void MainComponent::connectRail_()
{
    if (rail == nullptr)
    {
        ownedRail = std::make_unique<kavra::rack::ui::RackDefaultRailModel>();
        rail = ownedRail.get();
    }
    addAndMakeVisible (modeRail);
    modeRail.setEntries (rail->entries());
    modeRail.onSelect = [this] (const juce::String& id) { activateRailEntry (id); };

    // Each entry that has a content panel gets that panel added hidden and recorded under its id,
    // and activateRailEntry later shows only the chosen one. Entries without a panel are handled
    // by activateRailEntry's other branches.
    for (const auto& entry : rail->entries())
        if (auto* panel = rail->contentFor (entry.id))
        {
            addChildComponent (panel);
            railPanels[entry.id] = panel;
        }
}

void MainComponent::connectPerformView_()
{
    // The perform view reads these when it wants them: CPU usage from the device manager, whether
    // any MIDI input is listed, and the engine's tempo.
    performView.setStatusSources ([this]
                                  { return model.engine.audioDeviceManager().getCpuUsage(); },
                                  [this] { return !model.engine.midiInputList().empty(); },
                                  [this] { return model.engine.tempo(); });
}

// Track and slot selection, the chain's buttons and the header's toggles.
void MainComponent::connectPerformCallbacks_()
{
    using namespace quor::core;
    // Selection changes go out through emit as rack commands; the view does not change the rack
    // itself.
    performView.onSelectTrack = [this] (int track) { emit (SelectTrack{ track }); };
    performView.onSelectVoice = [this] { emit (SelectVoiceSlot{}); };
    performView.onAddSource = [this] { showSourcePicker(); };
    performView.onSelectFx = [this] (int index) { emit (SelectFxSlot{ index }); };
    performView.onAddFx = [this]
    {
        // With the voice selected, the next effect loaded appends a new effect slot.
        emit (SelectVoiceSlot{});
        openBrowse ("fx");
    };
    performView.onToggleBypass = [this] { doBypass(); };
    // Mute and solo read the selected track when the button is pressed, not when the callback is
    // wired.
    performView.onToggleMute = [this]
    { emit (ToggleMuteTrack{ model.project.project.rack.selectedTrack() }); };
    performView.onToggleSolo = [this]
    { emit (ToggleSoloTrack{ model.project.project.rack.selectedTrack() }); };
    performView.onToggleMidiLock = [this] { doToggleMidiLock(); };
    // A step of -1 or +1 moves the selected effect one place; doMoveFx ignores a step that would
    // leave the chain.
    performView.onMoveFxEarlier = [this] { doMoveFx (-1); };
    performView.onMoveFxLater = [this] { doMoveFx (+1); };
    performView.onRemoveFx = [this] { doRemoveFx(); };
    performView.onRemoveSource = [this] { doRemoveSource(); };
    performView.onOpenEditor = [this] { doEditPlugin(); };
    connectPerformSlots_();
}

// The two macro rows and the morph bar.
void MainComponent::connectPerformSlots_()
{
    using namespace quor::core;
    // Voice parameters always go to voice slot 0 of the selected track, whatever slot is selected
    // there.
    performView.onVoiceParameter = [this] (const std::string& id, float value)
    {
        const int s = model.project.project.rack.selectedTrack();
        model.controller.apply (SetParameter{ s, { SlotKind::Voice, 0 }, id, value });
    };
    performView.onFxParameter = [this] (const std::string& id, float value)
    { applyFxParameter_ (id, value); };
    performView.onCapture = [this] (SnapshotSlot side) { doCaptureSnapshot (side); };
    // Recall only moves the morph to an end (A is 0, B is 1); capturing stores the snapshot first
    // and then moves to the same end.
    performView.onRecall = [this] (SnapshotSlot side)
    { morphPump.request (side == SnapshotSlot::A ? 0.0f : 1.0f); };
    // Positions are clamped before the request: 1.3 becomes 1.0 and -0.2 becomes 0.0.
    performView.onMorph = [this] (float value)
    { morphPump.request (juce::jlimit (0.0f, 1.0f, value)); };
}

// Sends an effect-row parameter change as a SetParameter command to the selected track's effect at
// the index effectRowIndex returns.
void MainComponent::applyFxParameter_ (const std::string& id, float value)
{
    auto& rack = model.project.project.rack;
    const int s = rack.selectedTrack();
    const auto& track = rack.track (s);
    const int f = quor::ui::effectRowIndex (track);
    // A negative index means the row follows no effect, and the change is dropped.
    if (f < 0)
        return;
    model.controller.apply (
        quor::core::SetParameter{ s, { quor::core::SlotKind::Fx, f }, id, value });
}

// The engine asks, for each MIDI device identifier, whether the routing marks it as a sequencer.
// applyDeviceRoles then applies that answer to the devices already open rather than waiting for
// the next change.
void MainComponent::connectEngine_()
{
    model.engine.setDeviceRoleLookup (
        [this] (const std::string& identifier)
        {
            return routing.deviceRole (juce::String (identifier)) ==
                   MidiRoutingConfig::DeviceRole::Sequencer;
        });
    model.engine.applyDeviceRoles();
}

// Both browsers return to Perform when closed. Switching tabs first sets pluginTab and then lets
// showBrowseTab show the matching browser.
void MainComponent::connectBrowsers_()
{
    addPage_ (presetBrowser);
    addPage_ (pluginBrowser);
    presetBrowser.onClose = [this] { setMode (quor::ui::Mode::Perform); };
    presetBrowser.onShowPlugins = [this]
    {
        pluginTab = true;
        showBrowseTab();
    };
    presetBrowser.onLoad = [this] (const quor::library::BrowserCard& card,
                                   const juce::File& stateFile, const juce::ModifierKeys& mods)
    {
        // The browser stays open when the preset load reports false, so its status line explains
        // the failure.
        if (loader.doLoadPreset (card, stateFile, mods))
            setMode (quor::ui::Mode::Perform);
    };
    pluginBrowser.onClose = [this] { setMode (quor::ui::Mode::Perform); };
    pluginBrowser.onShowPresets = [this]
    {
        pluginTab = false;
        showBrowseTab();
    };
    // A browser opened for an effect ("+ FX") loads what it is given as an effect.
    pluginBrowser.onLoadFile = [this] { loader.doLoadPluginFile (pluginBrowser.getKindFilter()); };
    // The kind filter travels with the load, so the loader can tell an effect load from an
    // instrument load.
    pluginBrowser.onLoad =
        [this] (const quor::library::PluginCard& card, const juce::ModifierKeys& mods)
    { loader.doLoadPluginCard (card, mods, pluginBrowser.getKindFilter()); };
}

// The loader reaches the component only through these functions. Each one captures this, so the
// seams must not be called after the component is gone.
PluginLoader::Seams MainComponent::loaderSeams_()
{
    PluginLoader::Seams seams;
    seams.applyCommand = [this] (const quor::core::RackCommand& c) { applyCommand (c); };
    seams.applyEdit = [this] (const quor::core::SlotEdit& edit) { applyEdit_ (edit); };
    seams.refresh = [this] { refresh(); };
    seams.setMode = [this] (quor::ui::Mode m) { setMode (m); };
    seams.rebuildGraph = [this] { rebuildGraph_(); };
    seams.closeEditorWindow = [this] { closeEditorWindow_(); };
    seams.libraryRoot = [this] { return libraryRoot(); };
    seams.currentSetFolder = [this] { return setFilesFolder; };
    seams.showPluginStatus = [this] (const juce::String& s) { pluginBrowser.setStatus (s); };
    seams.showPresetStatus = [this] (const juce::String& s) { presetBrowser.setStatus (s); };
    return seams;
}

void MainComponent::connectEditView_()
{
    addPage_ (editView);
    // Edit-view changes target whichever slot is selected on the track, voice or effect.
    editView.onParameter = [this] (const std::string& id, float value)
    {
        auto& rack = model.project.project.rack;
        const int s = rack.selectedTrack();
        model.controller.apply (quor::core::SetParameter{ s, rack.track (s).selection, id, value });
    };
    editView.onOpenEditor = [this] { doEditPlugin(); };
}

void MainComponent::connectSetupView_()
{
    addPage_ (setupView);
    setupView.onInputDevice = [this] (const juce::String& name)
    {
        // The engine reopens the device with the host and rack so the graph follows. The refresh
        // and pushSetupState calls then show the new state on the main view and the setup page.
        model.engine.setInputDevice (name.toStdString(), model.host, model.project.project.rack);
        refresh();
        pushSetupState();
    };
    setupView.onOutputDevice = [this] (const juce::String& name)
    {
        model.engine.setOutputDevice (name.toStdString(), model.host, model.project.project.rack);
        refresh();
        pushSetupState();
    };
    // assetsOnly is passed through unchanged to the library refresh.
    setupView.onRefresh = [this] (bool assetsOnly) { startLibraryRefresh (assetsOnly); };
    // Returns at once: the refresher stops the tool in the background and then reports
    // "Refresh cancelled.", which ends the run on this page.
    setupView.onCancel = [this] { refresher.cancel(); };
    // Rescanning replaces the engine's MIDI input list, and the setup page is redrawn from the new
    // list.
    setupView.onRescanMidi = [this]
    {
        model.engine.refreshMidiInputs();
        pushSetupState();
    };
    setupView.onMidiRole = [this] (const juce::String& identifier, int role)
    {
        // A role of 1 means Sequencer; any other value, including 0, means Keyboard.
        routing.setDeviceRole (identifier, role == 1 ? MidiRoutingConfig::DeviceRole::Sequencer
                                                     : MidiRoutingConfig::DeviceRole::Keyboard);
        model.engine.applyDeviceRoles();
        // The role combo that called is still running its change handler: rebuild the MIDI
        // card (which replaces that combo) one message later.
        juce::MessageManager::callAsync (
            [safe = juce::Component::SafePointer<MainComponent> (this)]
            {
                if (auto* self = safe.getComponent())
                    self->pushSetupState();
            });
    };
}

void MainComponent::connectRefresher_()
{
    model.engine.setControllerAction (
        [safe = juce::Component::SafePointer<MainComponent> (this)] (
            const quor::app::ControllerRouter::Action& action)
        {
            // Controller actions come from the engine and reach handleControllerAction only while
            // the component still exists.
            if (auto* self = safe.getComponent())
                self->handleControllerAction (action);
        });

    refresher.onProgress = [safe = juce::Component::SafePointer<MainComponent> (this)] (
                               double fraction, const juce::String& text)
    {
        if (auto* self = safe.getComponent())
            self->refreshProgress_ (fraction, text);
    };
    refresher.onFinished = [safe = juce::Component::SafePointer<MainComponent> (this)] (
                               const juce::String& text, bool ok)
    {
        if (auto* self = safe.getComponent())
            self->refreshFinished_ (text, ok);
    };
}

// Each overlay action hides its overlay before acting, so the page or browser it opens is not left
// covered.
void MainComponent::connectOverlays_()
{
    addChildComponent (sourcePicker);
    sourcePicker.onBrowse = [this]
    {
        sourcePicker.setVisible (false);
        openBrowse ("instrument");
    };
    sourcePicker.onLiveInput = [this] (int channelBase, juce::String label)
    {
        sourcePicker.setVisible (false);
        // The live input is tied to the engine's current input device name, converted from its
        // UTF-8 text.
        doAssignLiveInput (channelBase, label,
                           juce::String::fromUTF8 (model.engine.inputDeviceName().c_str()));
    };
    sourcePicker.onCancel = [this] { sourcePicker.setVisible (false); };
    sourcePicker.onGoToSetup = [this]
    {
        sourcePicker.setVisible (false);
        setMode (quor::ui::Mode::Setup);
    };

    addChildComponent (setPanel);
    // Wraps a member function that takes no arguments into a callback that first hides the set
    // panel and then runs it. New, load, save and save-as use this wrapper.
    const auto hidingPanel = [this] (void (MainComponent::*action)())
    {
        return [this, action]
        {
            setPanel.setVisible (false);
            (this->*action)();
        };
    };
    setPanel.onNew = hidingPanel (&MainComponent::doNewSet);
    setPanel.onLoad = hidingPanel (&MainComponent::doLoad);
    setPanel.onSave = hidingPanel (&MainComponent::doSave);
    setPanel.onSaveAs = hidingPanel (&MainComponent::doSaveAs);
    setPanel.onOpenSet = [this] (juce::File folder)
    {
        setPanel.setVisible (false);
        loadSetFrom (folder);
    };
    setPanel.onCancel = [this] { setPanel.setVisible (false); };

    addChildComponent (seqInfoPanel);
    seqInfoPanel.onClose = [this] { seqInfoPanel.setVisible (false); };
}

//==============================================================================
void MainComponent::activateRailEntry (const juce::String& id)
{
    using kavra::rack::ui::RackRailAction;
    // An id is tried in a fixed order: as a known rail item, as the info entry, and then as a
    // panel id. An id that matches none of them does nothing.
    if (const auto* item = kavra::rack::ui::findRackRailItem (id))
    {
        switch (item->action)
        {
            case RackRailAction::showPage:
                // The rail opens Browse unfiltered, on the presets.
                if (item->page == quor::ui::Mode::Browse)
                    doBrowse();
                else
                    setMode (item->page);
                break;
            case RackRailAction::showSetPanel:
                showSetPanel();
                break;
            case RackRailAction::toggleFullScreen:
                toggleFullScreen();
                break;
            case RackRailAction::playTestNote:
                doTestNote();
                break;
            case RackRailAction::panic:
                doPanic();
                break;
        }
    }
    else if (id == kavra::rack::ui::RackDefaultRailModel::kInfoEntryId)
    {
        seqInfoPanel.setVisible (true);
        seqInfoPanel.toFront (false);
    }
    else if (const auto found = railPanels.find (id);
             found != railPanels.end() && found->second != nullptr)
    {
        // Showing a rail panel hides every page and overlay, then shows only the panel with this
        // id and marks it selected on the rail.
        for (auto* page : std::initializer_list<juce::Component*>{
                 &sourcePicker, &setPanel, &performView, &presetBrowser, &pluginBrowser, &editView,
                 &setupView })
            page->setVisible (false);
        for (auto& [panelId, panel] : railPanels)
            panel->setVisible (panelId == id);
        activeRailPanel = id;
        modeRail.setSelectedId (id);
    }
}

// The picker is refilled from the engine's input pairs and device name each time it opens, so
// device changes since the last opening appear. Its track number is 1-based, so track 0 shows as
// 1.
void MainComponent::showSourcePicker()
{
    std::vector<quor::ui::SourcePicker::InputPair> pairs;
    for (const auto& pair : model.engine.inputPairs())
        pairs.push_back ({ juce::String::fromUTF8 (pair.label.c_str()), pair.baseChannel });
    sourcePicker.setPairs (std::move (pairs));
    sourcePicker.setDeviceName (juce::String::fromUTF8 (model.engine.inputDeviceName().c_str()));
    sourcePicker.setTrack (model.project.project.rack.selectedTrack() + 1);
    sourcePicker.rebuild();
    sourcePicker.repaint();
    sourcePicker.setVisible (true);
    sourcePicker.toFront (true);
}

void MainComponent::showSetPanel()
{
    // The list of saved sets is read from setsDir each time the panel opens, together with the
    // project's current name.
    setPanel.setState (juce::String::fromUTF8 (model.project.project.name.c_str()),
                       quor::ui::SetPanel::savedSetsIn (setsDir()));
    setPanel.setVisible (true);
    setPanel.toFront (true);
}
