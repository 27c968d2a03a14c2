/*
 * Builds the main window's content, wires every view's callbacks to the model, and keeps the views
 * and the audio engine in step with the rack. The constructor connects the pieces first, then
 * sizes the component and picks the first page. setMode shows one page and hides the overlays, and
 * every path ends in refresh(), which derives the keyboard target, the mute/solo masks and each
 * page's state from the rack, the controller's snapshots and the plug-in host. The UI poll feeds
 * live plug-in values through pushLiveRowValues. A library rebuild is tracked through
 * startLibraryRefresh, refreshProgress_ and refreshFinished_ and the refreshRunning and
 * refreshFailed flags.
 */
#include "MainComponent.h"

#include "quor/core/LogText.h"

#include "quor/ui/Theme.h"
#include "ui/PerformRules.h"

namespace
{
// A middle dot and an em dash, written as UTF-8 so the source stays ASCII.
const juce::String kMiddleDot = juce::String::fromUTF8 ("\xc2\xb7");
const juce::String kEmDash = juce::String::fromUTF8 ("\xe2\x80\x94");

// The name of effect `index` in the track's chain; empty when the chain has none there.
juce::String effectName (const quor::core::Track& track, int index)
{
    // Negative indices arrive as effectRowIndex's -1 when the track shows no effect row; both ends
    // are checked, so callers may pass any index.
    if (index < 0 || index >= (int) track.fx.size())
        return {};
    return juce::String::fromUTF8 (track.fx[(size_t) index].name.c_str());
}
} // namespace

// All wiring happens before setSize and setMode, so the first resized() and the first refresh()
// already meet connected views.
MainComponent::MainComponent (AppModel& m, kavra::rack::ui::TrackAuxSource* aux,
                              kavra::rack::ui::RailModel* railModel, juce::Component* globalStrip)
    : model (m)
    , rail (railModel)
{
    setWantsKeyboardFocus (true);
    addMouseListener (this, true);

    connectModel_();
    connectRail_();
    addAndMakeVisible (performView);
    connectPerformView_();
    if (aux != nullptr)
        performView.setTrackAux (aux);
    if (globalStrip != nullptr)
        performView.setGlobalStrip (globalStrip);
    connectEngine_();
    connectPerformCallbacks_();
    connectBrowsers_();
    connectEditView_();
    connectSetupView_();
    connectRefresher_();
    connectOverlays_();

    setSize (kWidth, kHeight);
    // With no browse index yet, the first page is setup, where the library refresh is started.
    setMode (libraryIndexExists() ? quor::ui::Mode::Perform : quor::ui::Mode::Setup);

    // Started last, after every view is connected, because each tick calls pushLiveRowValues and
    // reads the pages and the host.
    uiPoll.start (kUiPollHz, this);
}

MainComponent::~MainComponent()
{
    // Before the members start to go, the engine's and controller's callbacks into this component
    // are emptied and the poll and the morph pump are stopped, so nothing reaches a half-destroyed
    // component.
    removeMouseListener (this);
    model.engine.setDeviceRoleLookup ({});
    model.controller.setCaptureSource ({});
    model.engine.setControllerAction ({});
    uiPoll.stop();
    morphPump.apply = nullptr;
    // The members go in reverse order: the refresher stops its tool and waits for its thread,
    // the configuration stores go without writing, an open editor window closes without
    // copying its values. Rail panels belong to the rail model's owner: only unlink them.
    for (auto& [id, panel] : railPanels)
        removeChildComponent (panel);
}

// Pages are added hidden; only setMode makes one of them visible.
void MainComponent::addPage_ (juce::Component& page)
{
    addChildComponent (page);
}

//==============================================================================
void MainComponent::paint (juce::Graphics& g)
{
    g.fillAll (quor::ui::theme::backgroundColour);
}

void MainComponent::resized()
{
    const auto area = getLocalBounds();
    // The rail takes at most 78 pixels. In a component 50 pixels wide, the rail gets all 50 and
    // the pages get nothing.
    const int r = railWidthFor (area.getWidth());
    modeRail.setBounds (area.withWidth (r));
    const auto pageArea = area.withTrimmedLeft (r);
    // Pages and overlays all share one rectangle; visibility alone decides which of them shows.
    for (auto* page : std::initializer_list<juce::Component*>{
             &performView, &presetBrowser, &pluginBrowser, &editView, &setupView, &sourcePicker,
             &setPanel, &seqInfoPanel })
        page->setBounds (pageArea);
    for (auto& [id, panel] : railPanels)
        panel->setBounds (pageArea);
}

bool MainComponent::keyPressed (const juce::KeyPress& key)
{
    using juce::KeyPress;
    using juce::ModifierKeys;
    // JUCE's commandModifier is Ctrl on Linux and Windows and Cmd on macOS, so the same shortcuts
    // follow the platform.
    const auto command = ModifierKeys::commandModifier;

    if (key == KeyPress ('s', command, 0))
        doSave();
    else if (key == KeyPress ('o', command, 0))
        doLoad();
    else if (key == KeyPress ('p', command, 0))
        loader.doLoadPluginFile();
    else if (key == KeyPress (KeyPress::F11Key))
        toggleFullScreen();
    else if (key == KeyPress (KeyPress::escapeKey))
        doPanic();
    else
        return false;
    // Keys handled above return true; any other key returns false, so JUCE passes it on to the
    // parent.
    return true;
}

void MainComponent::mouseDown (const juce::MouseEvent& event)
{
    // A press on a part of a page that takes no focus itself should give the focus to this
    // component, so that its shortcuts work. JUCE instead hands it to the page's first
    // focusable child, often a button, whose focus the application then drops after the click,
    // leaving nothing focused. Focus that went to the pressed component or one around it (a
    // text editor, a combo box) stays where it is.
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    auto* pressed = event.originalComponent;
    // Example: pressing a label while a button holds the focus brings the focus here; pressing
    // inside the focused text editor, or a child of it, leaves the focus alone.
    if (focused == nullptr || (focused != pressed && !focused->isParentOf (pressed)))
        grabKeyboardFocus();
}

//==============================================================================
juce::Component& MainComponent::pageFor (quor::ui::Mode m)
{
    // Setup is also the answer for any mode value outside the four cases.
    switch (m)
    {
        case quor::ui::Mode::Perform:
            return performView;
        case quor::ui::Mode::Browse:
            if (pluginTab)
                return pluginBrowser;
            return presetBrowser;
        case quor::ui::Mode::Edit:
            return editView;
        case quor::ui::Mode::Setup:
        default:
            return setupView;
    }
}

// The overlays are the source picker, the set panel, the info panel and every rail panel; the
// pages themselves are left to setMode.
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
    // Entering a mode, even the current one, closes every overlay and the active rail panel; that
    // is how a rail panel is left.
    hideOverlays_();
    activeRailPanel = {};
    modeRail.setSelectedId (quor::ui::railIdFor (m));

    // Every mode's page is set shown or hidden, not only the old and the new one, so afterwards
    // only the chosen page is visible.
    for (const auto page : quor::ui::kAllModes)
    {
        if (page == Mode::Browse)
            showBrowseTab(); // one of two browsers, by the tab last chosen
        else
            pageFor (page).setVisible (page == m);
    }

    // The device lists and library status are read again each time setup is entered, not kept from
    // the last visit.
    if (m == Mode::Setup)
        pushSetupState();
    refresh();
}

void MainComponent::showBrowseTab()
{
    // Outside the browse page both browsers stay hidden, while pluginTab keeps the tab choice for
    // the next visit.
    const bool browsing = mode == quor::ui::Mode::Browse;
    presetBrowser.setVisible (browsing && !pluginTab);
    pluginBrowser.setVisible (browsing && pluginTab);
}

void MainComponent::openBrowse (const juce::String& kind)
{
    presetBrowser.setKindFilter (kind);
    pluginBrowser.setKindFilter (kind);
    pluginTab = false;
    setMode (quor::ui::Mode::Browse);
}

//==============================================================================
namespace
{
// The slot's name as the page headers show it: made safe, and cut (before an escape) so that
// the track number after it keeps its place in the header's room.
constexpr std::size_t kHeaderNameCharacters = 48;

juce::String headerName (const std::string& name)
{
    // The text is cut to at most 48 characters; fromUTF8 is given the explicit length, so exactly
    // the cut bytes are read.
    const auto shown = quor::core::shownText (name, kHeaderNameCharacters);
    return juce::String::fromUTF8 (shown.data(), (int) shown.size());
}
} // namespace

juce::String MainComponent::headerText (const quor::core::Track& track)
{
    const auto* slot = track.selectedSlotPtr();
    juce::String header;
    // A slot whose name is empty counts as empty. Example: an unnamed slot with FX selection
    // fxIndex 0 on track index 2 gives "FX 1 — empty     ·     track 03".
    if (slot != nullptr && !slot->name.empty())
        header = headerName (slot->name);
    else if (track.selection.kind == quor::core::SlotKind::Fx)
        header = "FX " + juce::String (track.selection.fxIndex + 1) + " " + kEmDash + " empty";
    else
        header = "Voice " + kEmDash + " empty";
    return header + "     " + kMiddleDot + "     track " +
           juce::String (track.index + 1).paddedLeft ('0', 2);
}

const quor::core::Track& MainComponent::selectedTrack_() const
{
    return rack_().track (rack_().selectedTrack());
}

int MainComponent::keyboardTarget() const
{
    const auto& rack = model.project.project.rack;
    return model.midiLockTrack >= 0 ? model.midiLockTrack : rack.selectedTrack();
}

void MainComponent::doToggleMidiLock()
{
    const auto& rack = model.project.project.rack;
    const int s = rack.selectedTrack();
    // Pressing on the locked track releases the lock. On another track, the lock moves there only
    // when that track has an instrument voice; otherwise the old lock stays.
    if (model.midiLockTrack == s)
        model.midiLockTrack = -1;
    else if (quor::ui::hasInstrumentVoice (rack.track (s)))
        model.midiLockTrack = s;
    refresh();
}

void MainComponent::emit (const quor::core::RackCommand& command)
{
    applyCommand (command);
    refresh();
}

void MainComponent::applyCommand (const quor::core::RackCommand& command)
{
    model.controller.apply (command);
}

void MainComponent::refresh()
{
    auto& rack = model.project.project.rack;
    const int s = rack.selectedTrack();

    // A stale lock, whether out of range or on a track whose instrument voice has gone, is dropped
    // here. Every refresh therefore repairs the lock, and the keyboard falls back to the selected
    // track.
    int target = s;
    if (model.midiLockTrack >= 0)
    {
        if (model.midiLockTrack < quor::core::Rack::kTrackCount &&
            quor::ui::hasInstrumentVoice (rack.track (model.midiLockTrack)))
            target = model.midiLockTrack;
        else
            model.midiLockTrack = -1;
    }
    // The engine's keyboard target and mute/solo masks are set before any view, on every refresh.
    model.engine.setMidiKeyboardTarget (target);
    model.engine.setMuteSolo (rack);

    const auto& track = rack.track (s);
    const auto selection = track.selection;
    const auto* slot = track.selectedSlotPtr();
    // This asks the host whether a plug-in actually plays the slot; a slot can name a source whose
    // plug-in was never found.
    const bool hasPlugin = model.host.hasPlugin (s, selection);
    const auto header = headerText (track);

    // f is the effect row the perform page shows, or -1 when there is none; the FX row, its name
    // and its note then stay empty.
    const int f = quor::ui::effectRowIndex (track);
    const quor::core::SlotSelection voice{ quor::core::SlotKind::Voice, 0 };
    const quor::core::SlotSelection shownFx{ quor::core::SlotKind::Fx, f };
    performView.setState (
        rack, { .selectedTrack = s,
                .midiLockTrack = model.midiLockTrack,
                .setName = juce::String::fromUTF8 (model.project.project.name.c_str()),
                .header = header,
                .fxSelected = selection.kind == quor::core::SlotKind::Fx,
                .slotHasPlugin = hasPlugin,
                .hasSource = track.voice.has_value(),
                .voiceRow = knobRow_ (s, voice),
                .hasFxRow = f >= 0,
                .fxRow = f >= 0 ? knobRow_ (s, shownFx) : quor::ui::PerformView::Descriptors{},
                .fxName = effectName (track, f),
                .voiceNote = knobNote_ (s, voice),
                .fxNote = f >= 0 ? knobNote_ (s, shownFx) : juce::String(),
                .sourcesNotFound = sourcesNotFound_() });

    const auto& snapshots = model.controller.snapshots;
    performView.getMorphBar().setSnapshotState (
        { .hasA = snapshots.hasA(), .hasB = snapshots.hasB(), .morph = snapshots.morph() });

    editView.setState (
        { .header = header,
          .slotHasPlugin = hasPlugin,
          .descriptors = hasPlugin ? model.host.describe (s, selection)
                                   : std::vector<quor::core::ParameterDescriptor>{},
          .values = slot != nullptr ? slot->parameters : quor::ui::ParameterPage::ValueMap{},
          .note = knobNote_ (s, selection) });
}

std::vector<quor::core::ParameterDescriptor>
    MainComponent::knobRow_ (int t, quor::core::SlotSelection slot)
{
    if (!model.host.hasPlugin (t, slot))
        return {};
    return model.host.macroRow (t, slot);
}

std::uint32_t MainComponent::sourcesNotFound_() const
{
    const quor::core::SlotSelection voice{ quor::core::SlotKind::Voice, 0 };
    std::uint32_t tracks = 0;
    // Bit t is set for each track whose voice exists and is judged not found. Example: tracks 0
    // and 3 missing give 0b1001, which is 9. The mask holds at most 32 tracks.
    for (int t = 0; t < quor::core::Rack::kTrackCount; ++t)
        if (const auto& v = rack_().track (t).voice;
            v && quor::ui::pluginNotFound (*v, model.host.hasPlugin (t, voice)))
            tracks |= 1u << t;
    return tracks;
}

juce::String MainComponent::knobNote_ (int t, quor::core::SlotSelection slot) const
{
    // A slot that a plug-in plays shows knobs, so it gets no note.
    if (model.host.hasPlugin (t, slot))
        return {};
    return quor::ui::noKnobsNote (rack_().track (t).slotAt (slot));
}

// Driven by the UI poll, this reads the values the host reports now; the rack's stored values are
// not used here.
void MainComponent::pushLiveRowValues()
{
    const auto& rack = model.project.project.rack;
    const int s = rack.selectedTrack();
    const auto& track = rack.track (s);
    // Only visible pages are fed, so the poll asks the host nothing while another page shows.
    if (performView.isVisible())
    {
        const int f = quor::ui::effectRowIndex (track);
        // The FX row reads the same effect index that refresh chose for the page.
        performView.getFxPage().setValues (
            f >= 0 ? model.host.currentRowValues (s, { quor::core::SlotKind::Fx, f })
                   : quor::ui::ParameterPage::ValueMap{});
        performView.getVoicePage().setValues (
            model.host.currentRowValues (s, { quor::core::SlotKind::Voice, 0 }));
    }
    if (editView.isVisible())
        editView.getPage().setValues (model.host.currentSlotValues (s, track.selection));
}

// Unlike the live push, this takes the rack's stored parameters instead of the host's, and it
// leaves the edit page untouched.
void MainComponent::pushMorphedRowValues()
{
    const auto& rack = model.project.project.rack;
    const auto& track = rack.track (rack.selectedTrack());
    const quor::ui::ParameterPage::ValueMap none;
    performView.getVoicePage().setValues (track.voice ? track.voice->parameters : none);
    const int f = quor::ui::effectRowIndex (track);
    // f is checked against the chain's size as well before indexing.
    performView.getFxPage().setValues (
        f >= 0 && f < (int) track.fx.size() ? track.fx[(size_t) f].parameters : none);
}

//==============================================================================
juce::File MainComponent::libraryRoot() const
{
    // The library lives under the support folder, which follows HOME.
    return quor::app::supportDir().getChildFile ("Library");
}

bool MainComponent::libraryIndexExists() const
{
    // Only this index file decides whether the library counts as built: it picks the first page,
    // the status text and the not-built flag.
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

namespace
{
juce::StringArray toStringArray (const std::vector<std::string>& names)
{
    juce::StringArray out;
    for (const auto& name : names)
        out.add (juce::String::fromUTF8 (name.c_str()));
    return out;
}
} // namespace

void MainComponent::pushSetupState()
{
    auto& engine = model.engine;
    juce::StringArray pairs;
    // The input pairs appear as a single line, with a middle dot between labels.
    for (const auto& pair : engine.inputPairs())
        pairs.add (juce::String::fromUTF8 (pair.label.c_str()));
    setupView.setAudioState (
        { .inputs = toStringArray (engine.inputDevices()),
          .currentInput = juce::String::fromUTF8 (engine.inputDeviceName().c_str()),
          .pairs = pairs.joinIntoString (" " + kMiddleDot + " "),
          .outputs = toStringArray (engine.outputDevices()),
          .currentOutput = juce::String::fromUTF8 (engine.outputDeviceName().c_str()) });

    setupView.setLibraryPathText (libraryRoot().getFullPathName());
    setupView.setStatusText (libraryStatusText());
    setupView.setNotBuilt (!libraryIndexExists());
    setupView.applyRunState();

    std::vector<quor::ui::MidiInputsCard::Input> inputs;
    // An input is marked as sequencer when routing gives its identifier the Sequencer role; the
    // identifier, not the shown name, is the key.
    for (const auto& [name, identifier] : engine.midiInputList())
    {
        const auto id = juce::String::fromUTF8 (identifier.c_str());
        inputs.push_back ({ juce::String::fromUTF8 (name.c_str()), id,
                            routing.deviceRole (id) == MidiRoutingConfig::DeviceRole::Sequencer });
    }
    setupView.setMidiInputs (std::move (inputs));
}

void MainComponent::startLibraryRefresh (bool assetsOnly)
{
    // Both are checked. When the finish has cleared the flag but the thread still reads as
    // running, a new start is refused too.
    if (refreshRunning || refresher.isThreadRunning())
        return;
    refreshRunning = true;
    refreshText = assetsOnly ? juce::String::fromUTF8 ("Refreshing assets\xe2\x80\xa6")
                             : juce::String::fromUTF8 ("Starting refresh\xe2\x80\xa6");
    setupView.setRunning (true);
    setupView.setProgress (0.0);
    setupView.setProgressBarText (refreshText);
    setupView.setStatusText (libraryStatusText());
    setupView.applyRunState();
    // The refresher's inputs are set before its thread starts, so the thread reads them as set
    // here.
    refresher.assetsOnly = assetsOnly;
    refresher.libraryDir = libraryRoot();
    refresher.startThread();
}

void MainComponent::refreshProgress_ (double fraction, const juce::String& text)
{
    refreshText = text;
    setupView.setRunning (true);
    // The fraction is clamped to 0..1, so a report of 1.2 draws a full bar and -0.1 an empty one.
    setupView.setProgress (juce::jlimit (0.0, 1.0, fraction));
    setupView.setProgressBarText (text);
    setupView.applyRunState();
}

void MainComponent::refreshFinished_ (const juce::String& text, bool ok)
{
    refreshRunning = false;
    // refreshFailed lasts until the next finish; while a refresh runs, libraryStatusText reports
    // Refreshing first anyway.
    refreshFailed = !ok;
    refreshText = text;
    // The browsers reopen the library only after a success, so a failed refresh leaves them on
    // what they had.
    if (ok)
    {
        presetBrowser.openLibrary (libraryRoot());
        pluginBrowser.openLibrary (libraryRoot());
    }
    setupView.setRefreshDone (text, ok);
    // The whole setup state is pushed again and reads the updated flags, so the status and the
    // not-built flag follow the new index.
    pushSetupState();
}

//==============================================================================
void MainComponent::toggleFullScreen()
{
    auto& desktop = juce::Desktop::getInstance();
    // Kiosk mode on the top-level window serves as full screen; any kiosk component at all counts
    // as full screen and is released.
    if (desktop.getKioskModeComponent() != nullptr)
        desktop.setKioskModeComponent (nullptr, false);
    else if (auto* top = getTopLevelComponent())
        desktop.setKioskModeComponent (top, false);
}

void MainComponent::doTestNote()
{
    // Said in the log, so that a test that records the note can tell a press that never
    // reached Kavra from a note that Kavra lost.
    juce::Logger::writeToLog ("Quor Rack: test note");
    model.engine.playTestNote();
}

void MainComponent::doPanic()
{
    model.engine.panic();
}
