/*
 * One track's sequencer panel. Machine buttons, the variation strip, the page strip, the step grid
 * and the step inspector turn user actions into events posted through the bridge. update() reads
 * an engine snapshot and the UI state, and pushes them into the children. The variation strip
 * shows only when this panel's track is the engine's selected track, and the step editor
 * additionally needs the Step machine; otherwise the hint shows. resized() lays everything out
 * from seqlayout::panel, and paint() draws the PAGES frame.
 */
#include "studio/SeqPanel.h"

#include "studio/SectionFrame.h"
#include "studio/SeqLayout.h"

#include "quor/ui/Theme.h"

namespace kavra::studio
{
namespace th = quor::ui::theme;

namespace
{
using Machine = quor::SequencerMachineKind;
// What the machine buttons choose, in button order, and their captions.
constexpr std::array<Machine, 3> kButtonMachines{ Machine::Step, Machine::Generator, Machine::Arp };
// Captions follow kButtonMachines' order. The static_assert below doesn't check this array's
// length.
const char* const kButtonCaptions[] = { "STEP", "GEN", "ARP" };
} // namespace

SeqPanel::SeqPanel (SeqToRackSource& b)
    : bridge (b)
{
    static_assert (kButtonMachines.size() == std::tuple_size_v<decltype (machineButtons)>);
    for (size_t i = 0; i < machineButtons.size(); ++i)
    {
        machineButtons[i] = std::make_unique<juce::TextButton> (kButtonCaptions[i]);
        machineButtons[i]->setColour (juce::TextButton::textColourOffId, th::textMutedColour);
        addAndMakeVisible (*machineButtons[i]);
    }
    hint.setColour (juce::Label::textColourId, th::textDimColour);
    hint.setFont (th::plain (12.0f));
    hint.setJustificationType (juce::Justification::centred);
    hint.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (hint);
    // Added hidden: update() decides which of these show.
    addChildComponent (variations);
    addChildComponent (pages);
    addChildComponent (grid);
    addChildComponent (stepInspector);
    wireMachineButtons();
    wireVariationStrip();
    wirePageStrip();
    wireStepEditor();
}

void SeqPanel::post (int type, int index, int value)
{
    // Every event carries its value as a float.
    bridge.post ({ type, index, (float) value });
}

void SeqPanel::wireMachineButtons()
{
    for (size_t i = 0; i < machineButtons.size(); ++i)
        machineButtons[i]->onClick = [this, i]
        { postMachine (static_cast<int> (kButtonMachines[i])); };
}

void SeqPanel::wireVariationStrip()
{
    variations.onSelect = [this] (int v) { post (quor::event::SelectVariation, v, 0); };
    variations.onLaunch = [this] { post (quor::event::LaunchVariation, 0, 0); };
}

void SeqPanel::wirePageStrip()
{
    pages.onSelectPage = [this] (int page)
    {
        // While following, the toggle callback runs before the page is selected.
        if (follow && onToggleFollow)
            onToggleFollow();
        post (quor::event::SelectPage, page, 0);
    };
    pages.onAdd = [this] { post (quor::event::AddPage, 0, 0); };
    pages.onDuplicate = [this] { post (quor::event::DuplicatePage, 0, 0); };
    pages.onClear = [this] { post (quor::event::ClearPage, 0, 0); };
    pages.onRemove = [this] { post (quor::event::RemovePage, 0, 0); };
    // A rotation carries its direction in the value, with index 0.
    pages.onShift = [this] (int direction) { post (quor::event::RotatePage, 0, direction); };
    pages.onFollow = [this]
    {
        if (onToggleFollow)
            onToggleFollow();
    };
}

void SeqPanel::wireStepEditor()
{
    grid.onSelectStep = [this] (int step)
    {
        if (onSelectStep)
            onSelectStep (step);
    };
    grid.onToggleStep = [this] (int step) { post (quor::event::ToggleStep, step, 0); };
    stepInspector.onChange = [this] (int prop, int value) { postStepProperty (prop, value); };
    // A reset is posted as value -1 for that property.
    stepInspector.onReset = [this] (int prop) { postStepProperty (prop, -1); };
}

void SeqPanel::postMachine (int machine)
{
    // The index is this panel's track_, not the engine's selected track.
    post (quor::event::SequencerMachine, track_, machine);
}

void SeqPanel::postStepProperty (int prop, int value)
{
    // Properties map to consecutive event types from StepPitch: prop 2 posts StepPitch+2.
    // Out-of-range props fall back to StepPitch.
    const int type = prop >= 0 && prop < StepInspector::kPropCount ? quor::event::StepPitch + prop
                                                                   : quor::event::StepPitch;
    post (type, selectedStep, value);
}

void SeqPanel::setTrack (int track)
{
    track_ = track;
    // Cleared so the next update() repaints if this track turns out to be the engine's.
    isEngineTrack_ = false;
    repaint();
}

void SeqPanel::update (const quor::EngineSnapshot& snapshot, const SeqUiState& ui)
{
    playing = snapshot.playing != 0;
    const bool engineTrack = snapshot.selectedTrack == track_;
    // The engine's track reports its edited machine; any other track is read from tracks[], with
    // track_ clamped into range.
    machine_ = engineTrack
                   ? snapshot.panel.editedMachineIndex
                   : snapshot.tracks[(size_t) juce::jlimit (0, quor::kTrackCount - 1, track_)]
                         .machineIndex;
    // The clamp keeps the steps[] read in updateStepEditor inside the page.
    selectedStep = juce::jlimit (0, quor::kStepsPerPage - 1, ui.selectedStep);
    for (size_t i = 0; i < machineButtons.size(); ++i)
        machineButtons[i]->setColour (juce::TextButton::textColourOffId,
                                      machine_ == quor::machineIndexOf (kButtonMachines[i])
                                          ? th::accentColour
                                          : th::textMutedColour);

    // Compared before isEngineTrack_ is overwritten; a change repaints the whole panel.
    const bool layoutChanged = engineTrack != isEngineTrack_;
    isEngineTrack_ = engineTrack;
    variations.setVisible (engineTrack);
    if (engineTrack)
        updateVariationStrip (snapshot);

    // Stored before updateStepEditor, which copies it into the page strip's state.
    follow = ui.follow;
    const bool showEditor = machine_ == quor::machineIndexOf (Machine::Step) && engineTrack;
    updateStepEditor (snapshot, showEditor);
    hint.setText (juce::String (juce::CharPointer_UTF8 (
                      "plays generatively \xe2\x80\x94 this machine's editor arrives in a later "
                      "slice")),
                  juce::dontSendNotification);
    hint.setVisible (!showEditor);
    if (layoutChanged)
        repaint();
}

void SeqPanel::updateVariationStrip (const quor::EngineSnapshot& s)
{
    const auto& p = s.panel;
    variations.set ({ p.activeVariation, p.selectedVariation, p.pendingVariation, p.usedMask,
                      p.dirtyMask, p.contentMask, s.playing != 0 });
}

void SeqPanel::updateStepEditor (const quor::EngineSnapshot& s, bool show)
{
    // Recorded first, so a repaint happens only when visibility flips; paint() draws the frame
    // only while pages is visible.
    const bool wasShown = pages.isVisible();
    pages.setVisible (show);
    grid.setVisible (show);
    stepInspector.setVisible (show);
    if (wasShown != show)
        repaint();
    // Hidden children keep their last state and are not updated.
    if (!show)
        return;
    const auto& p = s.panel;
    PageStrip::State state;
    state.pageCount = p.pageCount;
    state.editPage = p.activePage;
    state.playingPage = p.counterPage;
    state.playingHere = p.live != 0 && s.playing != 0;
    state.follow = follow;
    state.maxPages = quor::kMaxPages;
    std::copy (p.pageMasks.begin(), p.pageMasks.end(), state.masks.begin());
    pages.set (state);

    // The grid shows the playhead only while the page being played is the edited one.
    const bool playhead = p.counterPage == p.activePage && p.live != 0 && s.playing != 0;
    grid.set (p.steps, playhead, selectedStep);
    stepInspector.setStep (p.steps[(size_t) selectedStep], selectedStep);
}

void SeqPanel::resized()
{
    const auto layout = seqlayout::panel (getWidth(), getHeight());
    for (size_t i = 0; i < machineButtons.size(); ++i)
        machineButtons[i]->setBounds (layout.machineButtons[i]);
    variations.setBounds (layout.variations);
    // Kept for paint(), which draws the frame around the page strip.
    frame = layout.pageFrame;
    pages.setBounds (layout.pages);
    variations.setTabGeometry (
        { .start = seqlayout::kTabStart, .width = layout.tabWidth, .gap = seqlayout::kTabGap });
    pages.setTabWidth (layout.tabWidth);
    stepInspector.setBounds (layout.inspector);
    grid.setBounds (layout.grid);
    hint.setBounds (layout.hint);
}

void SeqPanel::paint (juce::Graphics& g)
{
    if (pages.isVisible() && !frame.isEmpty())
        sectionframe::paintLegendFrame (g, frame, "PAGES");
}
} // namespace kavra::studio
