#include "studio/SeqPanel.h"

#include "studio/SectionFrame.h"

#include "quor/ui/Theme.h"

namespace kavra::studio
{
namespace th = quor::ui::theme;

SeqPanel::SeqPanel (SeqToRackSource& b)
    : bridge (b)
{
    const char* const machineNames[] = { "STEP", "GEN", "ARP" };
    for (size_t i = 0; i < machineButtons.size(); ++i)
    {
        machineButtons[i] = std::make_unique<juce::TextButton> (machineNames[i]);
        machineButtons[i]->setColour (juce::TextButton::textColourOffId, th::textMutedColour);
        addAndMakeVisible (*machineButtons[i]);
    }
    hint.setColour (juce::Label::textColourId, th::textDimColour);
    hint.setFont (th::plain (12.0f));
    hint.setJustificationType (juce::Justification::centred);
    hint.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (hint);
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
    bridge.post ({ type, index, (float) value });
}

void SeqPanel::wireMachineButtons()
{
    for (int i = 0; i < 3; ++i)
        machineButtons[(size_t) i]->onClick = [this, i] { postMachine (i + 2); };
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
        if (follow && onToggleFollow)
            onToggleFollow();
        post (quor::event::SelectPage, page, 0);
    };
    pages.onAdd = [this] { post (quor::event::AddPage, 0, 0); };
    pages.onDuplicate = [this] { post (quor::event::DuplicatePage, 0, 0); };
    pages.onClear = [this] { post (quor::event::ClearPage, 0, 0); };
    pages.onRemove = [this] { post (quor::event::RemovePage, 0, 0); };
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
    stepInspector.onReset = [this] (int prop) { postStepProperty (prop, -1); };
}

void SeqPanel::postMachine (int machine)
{
    post (quor::event::SequencerMachine, track_, machine);
}

void SeqPanel::postStepProperty (int prop, int value)
{
    const int type = prop >= 0 && prop < StepInspector::kPropCount ? quor::event::StepPitch + prop
                                                                   : quor::event::StepPitch;
    post (type, selectedStep, value);
}

void SeqPanel::setTrack (int track)
{
    track_ = track;
    isEngineTrack_ = false;
    repaint();
}

void SeqPanel::update (const quor::EngineSnapshot& snapshot, const SeqUiState& ui)
{
    playing = snapshot.playing != 0;
    const bool engineTrack = snapshot.selectedTrack == track_;
    machine_ = engineTrack ? snapshot.panel.editedMachineIndex
                           : snapshot.tracks[(size_t) juce::jlimit (0, 15, track_)].machineIndex;
    selectedStep = juce::jlimit (0, 15, ui.selectedStep);
    for (int i = 0; i < 3; ++i)
        machineButtons[(size_t) i]->setColour (juce::TextButton::textColourOffId,
                                               machine_ == i + 1 ? th::accentColour
                                                                 : th::textMutedColour);

    const bool layoutChanged = engineTrack != isEngineTrack_;
    isEngineTrack_ = engineTrack;
    variations.setVisible (engineTrack);
    if (engineTrack)
        updateVariationStrip (snapshot);

    follow = ui.follow;
    const bool showEditor = machine_ == 1 && engineTrack;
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
    const bool wasShown = pages.isVisible();
    pages.setVisible (show);
    grid.setVisible (show);
    stepInspector.setVisible (show);
    if (wasShown != show)
        repaint();
    if (!show)
        return;
    const auto& p = s.panel;
    PageStrip::State state;
    state.pageCount = p.pageCount;
    state.editPage = p.activePage;
    state.playingPage = p.counterPage;
    state.playingHere = p.live != 0 && s.playing != 0;
    state.follow = follow;
    state.maxPages = 8;
    std::copy (p.pageMasks.begin(), p.pageMasks.end(), state.masks.begin());
    pages.set (state);

    const bool playhead = p.counterPage == p.activePage && p.live != 0 && s.playing != 0;
    grid.set (p.steps, playhead, selectedStep);
    stepInspector.setStep (p.steps[(size_t) selectedStep], selectedStep);
}

int SeqPanel::tabWidthFor (int w)
{
    return (w - 303 < 96) ? 12 : juce::jmin ((w - 303) / 8, 40);
}

int SeqPanel::inspectorHeightFor (int room)
{
    return juce::jmin (92, juce::jmin (room, juce::jmax (64, room / 3)));
}

void SeqPanel::resized()
{
    auto area = getLocalBounds().withTrimmedLeft (4).withTrimmedRight (4).withTrimmedTop (2);
    const int w = area.getWidth();
    auto top = area.removeFromTop (juce::jmax (0, juce::jmin (getHeight() - 4, 32)));
    for (size_t i = 0; i < machineButtons.size(); ++i)
    {
        const auto slot = top.removeFromLeft (54);
        machineButtons[i]->setBounds (slot.withSizeKeepingCentre (52, 26));
        top.removeFromLeft (3);
    }
    area.removeFromTop (juce::jmin (4, area.getHeight()));
    variations.setBounds (area.removeFromTop (juce::jmin (30, area.getHeight())));
    area.removeFromTop (juce::jmin (8, area.getHeight()));
    frame = area.removeFromTop (juce::jmin (36, area.getHeight()));
    const int stripHeight = frame.getHeight() < 15 ? 0 : frame.getHeight() - 14;
    pages.setBounds (frame.getX() + 8, frame.getY() + 7, juce::jmax (0, w - 16), stripHeight);

    const int tab = tabWidthFor (w);
    variations.setTabGeometry (8, tab, 5);
    pages.setTabWidth (tab);

    area.removeFromTop (juce::jmin (4, area.getHeight()));
    stepInspector.setBounds (area.removeFromBottom (inspectorHeightFor (area.getHeight())));
    area.removeFromBottom (juce::jmin (4, area.getHeight()));
    grid.setBounds (area);
    hint.setBounds (area.withHeight (juce::jmin (22, area.getHeight())));
}

void SeqPanel::paint (juce::Graphics& g)
{
    if (pages.isVisible() && !frame.isEmpty())
        sectionframe::paintLegendFrame (g, frame, "PAGES");
}
} // namespace kavra::studio
