#include "MainComponent.h"

namespace
{
const juce::Colour kBackground{ 0xff17181c };

// A middle dot and an em dash, written as UTF-8 so the source stays ASCII.
const juce::String kMiddleDot = juce::String::fromUTF8 ("\xc2\xb7");
const juce::String kEmDash = juce::String::fromUTF8 ("\xe2\x80\x94");
} // namespace

MainComponent::MainComponent (AppModel& m, kavra::rack::ui::TrackAuxSource* aux,
                              kavra::rack::ui::RailModel* railModel, juce::Component* globalStrip)
    : model (m)
    , rail (railModel)
{
    juce::ignoreUnused (aux, globalStrip);
    setWantsKeyboardFocus (true);

    connectModel_();
    connectRail_();
    addPage_ (performView);
    connectPerformView_();
    connectEngine_();
    connectBrowsers_();
    connectEditView_();
    connectSetupView_();
    connectRefresher_();
    connectOverlays_();

    setSize (kWidth, kHeight);
    setMode (libraryIndexExists() ? quor::ui::Mode::Perform : quor::ui::Mode::Setup);

    uiPoll.callback = [this] { pushLiveRowValues(); };
    uiPoll.startTimerHz (kUiPollHz);
}

MainComponent::~MainComponent()
{
    model.engine.setDeviceRoleLookup ({});
    model.controller.setCaptureSource ({});
    model.engine.setControllerAction ({});
    uiPoll.stopTimer();
    morphPump.apply = nullptr;
    // The members go in reverse order: the refresher stops its tool and waits for its thread,
    // the configuration stores go without writing, an open editor window closes without
    // copying its values. Rail panels belong to the rail model's owner: only unlink them.
    for (auto& [id, panel] : railPanels)
        removeChildComponent (panel);
}

void MainComponent::addPage_ (juce::Component& page)
{
    addChildComponent (page);
}

//==============================================================================
void MainComponent::paint (juce::Graphics& g)
{
    g.fillAll (kBackground);
}

void MainComponent::resized()
{
    const auto area = getLocalBounds();
    const int r = railWidthFor (area.getWidth());
    modeRail.setBounds (area.withWidth (r));
    const auto pageArea = area.withTrimmedLeft (r);
    for (auto* page : { &performView, &presetBrowser, &pluginBrowser, &editView, &setupView,
                        &sourcePicker, &setPanel, &seqInfoPanel })
        page->setBounds (pageArea);
    for (auto& [id, panel] : railPanels)
        panel->setBounds (pageArea);
}

bool MainComponent::keyPressed (const juce::KeyPress& key)
{
    using juce::KeyPress;
    using juce::ModifierKeys;
    const auto command = ModifierKeys::commandModifier;

    if (key == KeyPress ('s', command, 0))
        doSave();
    else if (key == KeyPress ('o', command, 0))
        doLoad();
    else if (key == KeyPress ('p', command, 0))
        doLoadPluginFile();
    else if (key == KeyPress (KeyPress::F11Key))
        toggleFullScreen();
    else if (key == KeyPress (KeyPress::escapeKey))
        doPanic();
    else
        return false;
    return true;
}

//==============================================================================
juce::Component& MainComponent::pageFor (quor::ui::Mode m)
{
    switch (m)
    {
        case quor::ui::Mode::Perform:
            return performView;
        case quor::ui::Mode::Browse:
            return pluginTab ? pluginBrowser : presetBrowser;
        case quor::ui::Mode::Edit:
            return editView;
        case quor::ui::Mode::Setup:
        default:
            return setupView;
    }
}

void MainComponent::hideOverlays_()
{
    sourcePicker.setVisible (false);
    setPanel.setVisible (false);
    seqInfoPanel.setVisible (false);
    for (auto& [id, panel] : railPanels)
        panel->setVisible (false);
}

void MainComponent::setMode (quor::ui::Mode m)
{
    using quor::ui::Mode;
    mode = m;
    hideOverlays_();
    activeRailPanel = {};
    railSelectedId = quor::ui::railIdFor (m);
    modeRail.repaint();

    performView.setVisible (m == Mode::Perform);
    showBrowseTab();
    editView.setVisible (m == Mode::Edit);
    setupView.setVisible (m == Mode::Setup);

    if (m == Mode::Setup)
        pushSetupState();
    refresh();
}

void MainComponent::showBrowseTab()
{
    const bool browsing = mode == quor::ui::Mode::Browse;
    presetBrowser.setVisible (browsing && !pluginTab);
    pluginBrowser.setVisible (browsing && pluginTab);
}

void MainComponent::openBrowse (const juce::String& kind)
{
    juce::ignoreUnused (kind); // both browsers' kind filter, once the browsers are built
    pluginTab = false;
    setMode (quor::ui::Mode::Browse);
}

//==============================================================================
bool MainComponent::hasInstrumentVoice (const quor::core::Track& track)
{
    using quor::core::TargetType;
    return track.voice && (track.voice->targetType == TargetType::VstInstrument ||
                           track.voice->targetType == TargetType::AuInstrument);
}

int MainComponent::effectRowIndex (const quor::core::Track& track)
{
    if (track.selection.kind == quor::core::SlotKind::Fx)
        return track.selection.fxIndex;
    return track.fx.empty() ? -1 : 0;
}

juce::String MainComponent::headerText (const quor::core::Track& track)
{
    const auto* slot = track.selectedSlotPtr();
    juce::String header;
    if (slot != nullptr && !slot->name.empty())
        header = juce::String::fromUTF8 (slot->name.c_str());
    else if (track.selection.kind == quor::core::SlotKind::Fx)
        header = "FX " + juce::String (track.selection.fxIndex + 1) + " " + kEmDash + " empty";
    else
        header = "Voice " + kEmDash + " empty";
    return header + "     " + kMiddleDot + "     track " +
           juce::String (track.index + 1).paddedLeft ('0', 2);
}

quor::core::Track& MainComponent::selectedTrack_()
{
    auto& rack = model.project.project.rack;
    return rack.track (rack.selectedTrack());
}

int MainComponent::keyboardTarget() const
{
    const auto& rack = model.project.project.rack;
    return midiLockTrack >= 0 ? midiLockTrack : rack.selectedTrack();
}

void MainComponent::doToggleMidiLock()
{
    const auto& rack = model.project.project.rack;
    const int s = rack.selectedTrack();
    if (midiLockTrack == s)
        midiLockTrack = -1;
    else if (hasInstrumentVoice (rack.track (s)))
        midiLockTrack = s;
    refresh();
}

void MainComponent::emit (const quor::core::RackCommand& command)
{
    model.controller.apply (command);
    refresh();
}

void MainComponent::refresh()
{
    auto& rack = model.project.project.rack;
    const int s = rack.selectedTrack();

    int target = s;
    if (midiLockTrack >= 0)
    {
        if (midiLockTrack < quor::core::Rack::kTrackCount &&
            hasInstrumentVoice (rack.track (midiLockTrack)))
            target = midiLockTrack;
        else
            midiLockTrack = -1;
    }
    model.engine.setMidiKeyboardTarget (target);
    model.engine.setMuteSolo (rack);

    // The perform view, the morph bar and the edit view take their state here once built.
    repaint();
}

void MainComponent::pushLiveRowValues()
{
    // Reads live plug-in values for the visible parameter pages once those pages are built.
}

void MainComponent::pushMorphedRowValues()
{
    // Hands the model's remembered values to the macro rows once the perform view is built.
}

//==============================================================================
juce::File MainComponent::libraryRoot() const
{
    return quor::app::supportDir().getChildFile ("Library");
}

bool MainComponent::libraryIndexExists() const
{
    return libraryRoot().getChildFile ("index/browser-index.json").existsAsFile();
}

juce::String MainComponent::libraryStatusText() const
{
    if (refreshRunning)
        return "Refreshing";
    if (refreshFailed)
        return "Failed";
    return libraryIndexExists() ? "Ready" : "Not built";
}

void MainComponent::pushSetupState()
{
    // The setup view shows the devices, libraryStatusText() and the MIDI inputs once built.
}

void MainComponent::startLibraryRefresh (bool assetsOnly)
{
    if (refreshRunning || refresher.isThreadRunning())
        return;
    refreshRunning = true;
    refreshText = assetsOnly ? juce::String::fromUTF8 ("Refreshing assets\xe2\x80\xa6")
                             : juce::String::fromUTF8 ("Starting refresh\xe2\x80\xa6");
    refresher.assetsOnly = assetsOnly;
    refresher.libraryDir = libraryRoot();
    refresher.startThread();
}

void MainComponent::refreshProgress_ (double fraction, const juce::String& text)
{
    juce::ignoreUnused (fraction);
    refreshText = text;
}

void MainComponent::refreshFinished_ (const juce::String& text, bool ok)
{
    refreshRunning = false;
    refreshFailed = !ok;
    refreshText = text;
    pushSetupState();
}

//==============================================================================
void MainComponent::toggleFullScreen()
{
    auto& desktop = juce::Desktop::getInstance();
    if (desktop.getKioskModeComponent() != nullptr)
        desktop.setKioskModeComponent (nullptr, false);
    else if (auto* top = getTopLevelComponent())
        desktop.setKioskModeComponent (top, false);
}

void MainComponent::doTestNote()
{
    model.engine.playTestNote();
}

void MainComponent::doPanic()
{
    model.engine.panic();
}
