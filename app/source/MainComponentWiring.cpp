// Where the main component connects the views', the audio engine's and the refresher's
// callbacks to its actions and to rack-controller commands. Every callback runs on the message
// thread; those that other threads post (controller actions, refresh progress and result) hold
// a SafePointer and do nothing once the component is gone.

#include "MacroRows.h"
#include "MainComponent.h"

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
    addAndMakeVisible (modeRail);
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
}

void MainComponent::connectSetupView_()
{
    addPage_ (setupView);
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
        for (auto* page : { &sourcePicker, &setPanel, &performView, &presetBrowser, &pluginBrowser,
                            &editView, &setupView })
            page->setVisible (false);
        for (auto& [panelId, panel] : railPanels)
            panel->setVisible (panelId == id);
        activeRailPanel = id;
        railSelectedId = id;
        modeRail.repaint();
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
