// Where the main component connects the views', the audio engine's and the refresher's
// callbacks to its actions and to rack-controller commands. Every callback runs on the message
// thread; those that other threads post (controller actions, refresh progress and result) hold
// a SafePointer and do nothing once the component is gone.

#include "MacroRows.h"
#include "MainComponent.h"
#include "ui/RackDefaultRailModel.h"

void MainComponent::connectModel_()
{
    model.controller.setCaptureSource (
        [this]
        { return quor::hosting::captureMacroRows (model.host, model.project.project.rack); });
    morphPump.apply = [this] (float position)
    {
        model.controller.apply (quor::core::SetMorph{ position });
        pushMorphedRowValues();
    };
}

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

    for (const auto& entry : rail->entries())
        if (auto* panel = rail->contentFor (entry.id))
        {
            addChildComponent (panel);
            railPanels[entry.id] = panel;
        }
}

void MainComponent::connectPerformView_()
{
    // The perform view's track, slot, parameter, snapshot and morph callbacks.
}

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

void MainComponent::connectBrowsers_()
{
    addPage_ (presetBrowser);
    addPage_ (pluginBrowser);
}

void MainComponent::connectEditView_()
{
    addPage_ (editView);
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
    setupView.onRefresh = [this] (bool assetsOnly) { startLibraryRefresh (assetsOnly); };
    // Stopping kills the tool at once; the refresher still reports "Refresh cancelled.".
    setupView.onCancel = [this] { refresher.stopThread (5000); };
    setupView.onRescanMidi = [this]
    {
        model.engine.refreshMidiInputs();
        pushSetupState();
    };
    setupView.onMidiRole = [this] (const juce::String& identifier, int role)
    {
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

void MainComponent::connectOverlays_()
{
    addChildComponent (sourcePicker);
    addChildComponent (setPanel);
    addChildComponent (seqInfoPanel);
}

//==============================================================================
void MainComponent::activateRailEntry (const juce::String& id)
{
    using quor::ui::Mode;
    if (id == "perform")
        setMode (Mode::Perform);
    else if (id == "browse")
        doBrowse();
    else if (id == "edit")
        setMode (Mode::Edit);
    else if (id == "setup")
        setMode (Mode::Setup);
    else if (id == "set")
        showSetPanel();
    else if (id == "seq")
    {
        seqInfoPanel.setVisible (true);
        seqInfoPanel.toFront (false);
    }
    else if (id == "test")
        doTestNote();
    else if (id == "full")
        toggleFullScreen();
    else if (id == "panic")
        doPanic();
    else if (const auto found = railPanels.find (id);
             found != railPanels.end() && found->second != nullptr)
    {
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

void MainComponent::showSourcePicker()
{
    sourcePicker.setVisible (true);
    sourcePicker.toFront (true);
}

void MainComponent::showSetPanel()
{
    setPanel.setVisible (true);
    setPanel.toFront (true);
}
