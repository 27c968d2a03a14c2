/*
 * Builds the perform page from child components and refreshes it from the state its owner pushes.
 * The constructor creates the status bar, the morph bar, one card per track, the header, the chain
 * and two knob rows. Every child gesture is routed to the view's own callbacks through call, which
 * invokes a copy of the callback. setState refreshes the cards, header, chain, row labels and knob
 * rows from the rack and a State, applies the aux visibility and lays everything out, taking all
 * geometry from performlayout. An optional TrackAuxSource adds a context button, a per-track panel
 * that can take the knob rows' place, and polled card badges.
 */
#include "ui/PerformView.h"

#include "ui/EditView.h"
#include "ui/PerformLayout.h"
#include "ui/PerformRules.h"

#include "quor/ui/Theme.h"

#include <algorithm>

namespace quor::ui
{

namespace
{
namespace layout = performlayout;

constexpr float kHeaderFontHeight = 15.0f;
constexpr float kRowLabelFontHeight = 11.0f;
constexpr float kEmptyLabelFontHeight = 12.5f;

const juce::String kNoSourceText =
    juce::String::fromUTF8 ("No source \xe2\x80\x94 tap + source to add one");
const juce::String kLiveInputText =
    juce::String::fromUTF8 ("Live input \xe2\x80\x94 no source macros yet");
const juce::String kNoEffectText =
    juce::String::fromUTF8 ("No effect \xe2\x80\x94 tap + FX to add one");
const juce::String kFxNameSeparator = juce::String::fromUTF8 ("FX   \xc2\xb7   ");

// Calls a copy of `callback`: the call may replace or destroy what it came from.
template <typename Callback, typename... Args>
void call (const Callback& callback, Args&&... args)
{
    const auto local = callback;
    if (local)
        local (std::forward<Args> (args)...);
}

bool isLiveInput (const std::optional<core::Slot>& voice)
{
    return voice.has_value() && voice->targetType == core::TargetType::AudioInput;
}

void setTextColour (juce::Button& button, juce::Colour colour)
{
    button.setColour (juce::TextButton::textColourOffId, colour);
    button.repaint();
}

PerformView::Descriptors firstEight (PerformView::Descriptors row)
{
    // A row longer than kMaxRowControls keeps only its first entries; a shorter row passes through
    // unchanged.
    if (row.size() > PerformView::kMaxRowControls)
        row.resize (PerformView::kMaxRowControls);
    return row;
}

} // namespace

PerformView::PerformView()
{
    addAndMakeVisible (statusBar);
    addAndMakeVisible (morphBar);
    // Each child callback goes through call, so an owner that replaces its callback from inside it
    // does not destroy the function that is still running.
    morphBar.onCapture = [this] (core::SnapshotSlot side) { call (onCapture, side); };
    morphBar.onRecall = [this] (core::SnapshotSlot side) { call (onRecall, side); };
    morphBar.onMorph = [this] (float position) { call (onMorph, position); };

    for (int i = 0; i < core::Rack::kTrackCount; ++i)
    {
        cards[(size_t) i] = std::make_unique<TrackCard>();
        cards[(size_t) i]->index = i;
        // Each card captures its own index by value, so a tap reports that card's track.
        cards[(size_t) i]->onTap = [this, i] { call (onSelectTrack, i); };
        addAndMakeVisible (*cards[(size_t) i]);
    }

    buildHeader();
    addAndMakeVisible (chain);
    wireChain();
    buildRows();
    // Polling starts here, while its sources are supplied later through setStatusSources.
    statusBar.startPolling();
}

PerformView::~PerformView() = default;

void PerformView::buildHeader()
{
    headerLabel.setColour (juce::Label::textColourId, theme::textColour);
    headerLabel.setFont (theme::medium (kHeaderFontHeight));
    addAndMakeVisible (headerLabel);

    // All four buttons are added hidden. Only mute and solo are shown here; setState decides the
    // visibility of the open-editor and MIDI-lock buttons.
    for (auto* button : { &openEditorButton, &muteButton, &soloButton, &midiLockButton })
    {
        button->setColour (juce::TextButton::textColourOffId, theme::textMutedColour);
        addChildComponent (button);
    }
    muteButton.setVisible (true);
    soloButton.setVisible (true);
    openEditorButton.onClick = [this] { call (onOpenEditor); };
    muteButton.onClick = [this] { call (onToggleMute); };
    soloButton.onClick = [this] { call (onToggleSolo); };
    midiLockButton.onClick = [this] { call (onToggleMidiLock); };
}

void PerformView::buildRows()
{
    for (juce::Label* label : std::initializer_list<juce::Label*>{ &voiceLabel, &fxLabel })
    {
        label->setFont (theme::plain (kRowLabelFontHeight));
        label->setColour (juce::Label::textColourId, theme::textMutedColour);
        addAndMakeVisible (label);
    }
    noSourceLabel.setText (kNoSourceText, juce::dontSendNotification);
    noEffectLabel.setText (kNoEffectText, juce::dontSendNotification);
    for (auto* label : { &noSourceLabel, &noEffectLabel })
    {
        label->setJustificationType (juce::Justification::centred);
        label->setFont (theme::plain (kEmptyLabelFontHeight));
        label->setColour (juce::Label::textColourId, theme::textDimColour);
        addChildComponent (label);
    }

    voicePage.onParameterChanged = [this] (const std::string& id, float value)
    { call (onVoiceParameter, id, value); };
    fxPage.onParameterChanged = [this] (const std::string& id, float value)
    { call (onFxParameter, id, value); };
    addChildComponent (voicePage);
    addChildComponent (fxPage);
}

void PerformView::wireChain()
{
    // Tapping the voice, add source, an effect or add effect first leaves the aux context, so the
    // knob rows return before the owner reacts.
    chain.onVoiceTap = [this]
    {
        leaveAuxContext();
        call (onSelectVoice);
    };
    chain.onAddSourceTap = [this]
    {
        leaveAuxContext();
        call (onAddSource);
    };
    chain.onFxTap = [this] (int index)
    {
        leaveAuxContext();
        call (onSelectFx, index);
    };
    chain.onAddFxTap = [this]
    {
        leaveAuxContext();
        call (onAddFx);
    };
    // A tap on the effect that is already selected toggles its bypass instead of selecting it
    // again.
    chain.onSelectedFxTap = [this] { call (onToggleBypass); };
    chain.onMoveEarlier = [this] { call (onMoveFxEarlier); };
    chain.onMoveLater = [this] { call (onMoveFxLater); };
    chain.onRemoveFxTap = [this] { call (onRemoveFx); };
    chain.onRemoveSourceTap = [this] { call (onRemoveSource); };
}

void PerformView::setState (const core::Rack& rack, State state)
{
    // The title is set only when it changed.
    if (state.setName != statusBar.getTitle())
        statusBar.setTitle (state.setName);

    const int selectedTrack = state.selectedTrack;
    updateCards (rack, state);
    // The aux source hears about a track change only when the selected index differs from the last
    // one it was given.
    if (trackAux != nullptr && selectedTrack != lastAuxTrack)
    {
        lastAuxTrack = selectedTrack;
        trackAux->selectedTrackChanged (selectedTrack);
    }

    // The index is clamped only to look up the track. Cards and header buttons compare against the
    // raw index, so an out-of-range selection still shows a track but marks no card as selected.
    const auto& track = rack.track (std::clamp (selectedTrack, 0, core::Rack::kTrackCount - 1));
    updateHeaderButtons (track, selectedTrack, state.midiLockTrack);
    chain.set (track);

    headerLabel.setText (state.header, juce::dontSendNotification);
    letter = letterFor (state.header, state.slotHasPlugin);
    openEditorButton.setVisible (state.slotHasPlugin);
    updateRowLabels (state);

    // updateRows moves the descriptor rows out of the state copy that setState received by value.
    updateRows (state, isLiveInput (track.voice));
    // Visibility is applied before resized, because layOutPanel reads the MIDI-lock button's
    // visibility, which updateHeaderButtons set, and whether the aux context is in force.
    applyAuxVisibility();
    resized();
    repaint();
}

// A row that is not shown holds no knob: a slot its note stands for must not be written.
void PerformView::updateRows (State& state, bool liveInput)
{
    // Live input always shows its fixed text; a source note applies only to a source that is not
    // live input. Example: a source that is not live, with a non-empty note, shows the note in the
    // danger colour and no voice knobs.
    const bool sourceNote = state.hasSource && !liveInput && state.voiceNote.isNotEmpty();
    noSourceLabel.setText (liveInput    ? kLiveInputText
                           : sourceNote ? state.voiceNote
                                        : kNoSourceText,
                           juce::dontSendNotification);
    noSourceLabel.setColour (juce::Label::textColourId,
                             sourceNote ? theme::dangerColour : theme::textDimColour);
    // An effect note likewise takes the place of the effect knobs and is shown in the danger
    // colour.
    const bool fxNote = state.hasFxRow && state.fxNote.isNotEmpty();
    noEffectLabel.setText (fxNote ? state.fxNote : kNoEffectText, juce::dontSendNotification);
    noEffectLabel.setColour (juce::Label::textColourId,
                             fxNote ? theme::dangerColour : theme::textDimColour);

    voiceRowVisible = state.hasSource && !liveInput && !sourceNote;
    fxRowVisible = state.hasFxRow && !fxNote;
    // A hidden row is rebuilt with no descriptors, which also discards the knobs it had.
    if (voiceRowVisible)
        voicePage.setParameters ({}, firstEight (std::move (state.voiceRow)), state.voiceValues);
    else
        voicePage.setParameters ({}, {}, {});
    if (fxRowVisible)
        fxPage.setParameters ({}, firstEight (std::move (state.fxRow)), state.fxValues);
    else
        fxPage.setParameters ({}, {}, {});
}

void PerformView::updateCards (const core::Rack& rack, const State& state)
{
    const int selectedTrack = state.selectedTrack;
    const int midiLockTrack = state.midiLockTrack;
    bool anySoloed = false;
    // All tracks are scanned first, so a card counts as silent when its track is muted, or when
    // some track is soloed and this one is not.
    for (const auto& track : rack.tracks())
        anySoloed = anySoloed || track.soloed;

    // The keyboard goes to the MIDI-locked track when the lock index is 0 or above, and to the
    // selected track otherwise. A card shows this only when its voice is an instrument.
    const int keyboardTarget = midiLockTrack >= 0 ? midiLockTrack : selectedTrack;
    for (int i = 0; i < core::Rack::kTrackCount; ++i)
    {
        const auto& track = rack.track (i);
        auto& card = *cards[(size_t) i];
        card.index = i;
        card.hasSource = track.voice.has_value();
        card.sourceName = card.hasSource ? track.voice->name : std::string();
        card.presetName = card.hasSource ? track.voice->presetName : std::string();
        // sourcesNotFound holds one bit per track, bit i for track i. Example: a mask of 5 marks
        // tracks 0 and 2 as missing, but only where they have a source.
        card.sourceMissing = card.hasSource && ((state.sourcesNotFound >> i) & 1u) != 0;
        card.selected = i == selectedTrack;
        card.muted = track.muted;
        card.soloed = track.soloed;
        card.silent = track.muted || (anySoloed && !track.soloed);
        card.keyboardTarget = i == keyboardTarget && hasInstrumentVoice (track);
        card.midiLocked = i == midiLockTrack;
        card.repaint();
        // Badges are read only while an aux source is attached.
        if (trackAux != nullptr)
            updateBadge (card);
    }
}

bool PerformView::updateBadge (TrackCard& card)
{
    const auto badge = trackAux->trackBadge (card.index);
    // The card is updated and repainted only when the text, the transport flag or the active flag
    // changed, so a poll that finds nothing new repaints nothing.
    if (badge.text == card.badgeText && badge.transportPlaying == card.badgeTransportPlaying &&
        badge.active == card.badgeActive)
        return false;
    card.badgeText = badge.text;
    card.badgeTransportPlaying = badge.transportPlaying;
    card.badgeActive = badge.active;
    card.repaint();
    return true;
}

void PerformView::updateHeaderButtons (const core::Track& track, int selectedTrack,
                                       int midiLockTrack)
{
    setTextColour (muteButton, track.muted ? theme::dangerColour : theme::textMutedColour);
    setTextColour (soloButton, track.soloed ? theme::accentColour : theme::textMutedColour);

    // The MIDI-lock button is shown only for an instrument voice. It reads as locked when the lock
    // index equals the raw selected index.
    midiLockButton.setVisible (hasInstrumentVoice (track));
    const bool locked = midiLockTrack == selectedTrack;
    midiLockButton.setButtonText (locked ? "MIDI LOCKED" : "LOCK MIDI");
    setTextColour (midiLockButton, locked ? theme::accentColour : theme::textMutedColour);
}

void PerformView::updateRowLabels (const State& state)
{
    const bool fxSelected = state.fxSelected;
    voiceLabel.setText ("VOICE", juce::dontSendNotification);
    // The row label that matches the selection is accented and the other is muted.
    voiceLabel.setColour (juce::Label::textColourId,
                          fxSelected ? theme::textMutedColour : theme::accentColour);
    // With an effect row the label shows the separator followed by the effect's name; without one
    // it shows just FX.
    fxLabel.setShownText (state.hasFxRow ? (kFxNameSeparator + state.fxName).toStdString()
                                         : std::string ("FX"));
    fxLabel.setColour (juce::Label::textColourId,
                       fxSelected ? theme::accentColour : theme::textMutedColour);
}

void PerformView::applyAuxVisibility()
{
    // While the aux context is in force, both knob rows, their labels and their notes are hidden
    // and the aux panel is shown. Outside it, each row shows either its knobs or its note, never
    // both.
    const bool inForce = isAuxContextInForce();
    voiceLabel.setVisible (!inForce);
    fxLabel.setVisible (!inForce);
    voicePage.setVisible (!inForce && voiceRowVisible);
    noSourceLabel.setVisible (!inForce && !voiceRowVisible);
    fxPage.setVisible (!inForce && fxRowVisible);
    noEffectLabel.setVisible (!inForce && !fxRowVisible);
    if (trackAux != nullptr)
        if (auto* panel = trackAux->selectedTrackPanel())
            panel->setVisible (inForce);
    if (auxButton != nullptr)
        setTextColour (*auxButton, inForce ? theme::accentColour : theme::textMutedColour);
}

void PerformView::setTrackAux (kavra::rack::ui::TrackAuxSource* source)
{
    trackAux = source;
    if (source == nullptr)
        return;

    // Attaching a source creates the context button with the source's label, adds the source's
    // panel hidden and starts the badge poll at kBadgePollHz.
    auxButton = std::make_unique<juce::TextButton> (source->contextLabel());
    auxButton->setColour (juce::TextButton::textColourOffId, theme::textMutedColour);
    auxButton->onClick = [this]
    {
        // The button toggles the context and lays the panel out again, since the area below the
        // chain switches between the knob rows and the aux panel.
        auxContextOn = !auxContextOn;
        applyAuxVisibility();
        resized();
    };
    addAndMakeVisible (*auxButton);
    if (auto* panel = source->selectedTrackPanel())
        addChildComponent (panel);
    badgePoll.start (kBadgePollHz, this);
}

void PerformView::leaveAuxContext()
{
    // When the context is already off this returns at once, so chain taps cause no extra layout
    // pass.
    if (!auxContextOn)
        return;
    auxContextOn = false;
    applyAuxVisibility();
    resized();
}

void PerformView::setGlobalStrip (juce::Component* strip)
{
    globalStrip = strip;
    // A null strip only clears the pointer, and resized stops placing it.
    if (strip == nullptr)
        return;
    addAndMakeVisible (strip);
    resized();
}

void PerformView::setStatusSources (std::function<double()> cpu, std::function<bool()> midi,
                                    std::function<double()> tempo)
{
    statusBar.cpuSource = std::move (cpu);
    statusBar.midiSource = std::move (midi);
    statusBar.tempoSource = std::move (tempo);
}

void PerformView::pollBadges()
{
    if (trackAux == nullptr)
        return;
    // updateBadge repaints only the cards whose badge changed.
    for (auto& card : cards)
        updateBadge (*card);
}

void PerformView::paint (juce::Graphics& g)
{
    g.fillAll (theme::backgroundColour);
    // The panel is drawn only when the layout gave it some area. The outline is inset by half a
    // pixel so the 1 px line lands on whole pixels.
    if (!panelBounds.isEmpty())
    {
        const auto panel = panelBounds.toFloat();
        g.setColour (theme::panelColour);
        g.fillRoundedRectangle (panel, layout::kPanelRadius);
        g.setColour (theme::hairlineColour);
        g.drawRoundedRectangle (panel.reduced (0.5f), layout::kPanelRadius, 1.0f);
    }
    paintLetterBadge (g, letterBounds, letter);
}

void PerformView::resized()
{
    const auto bounds = getLocalBounds();
    const auto rows = layout::rows (bounds);
    statusBar.setBounds (rows.status);
    for (int i = 0; i < core::Rack::kTrackCount; ++i)
        cards[(size_t) i]->setBounds (layout::card (bounds, i));
    morphBar.setBounds (rows.morph);
    if (globalStrip != nullptr)
        globalStrip->setBounds (rows.globalStrip);
    panelBounds = rows.panel;
    // layOutPanel runs after panelBounds is stored and places the header, the chain and the rows
    // inside the panel's inner area.
    layOutPanel (rows.inner);
}

void PerformView::layOutPanel (juce::Rectangle<int> inner)
{
    auto area = inner;
    // Each band's height is clamped to what is left, so a short panel empties the lower bands
    // first.
    const auto headerRow = area.removeFromTop (std::min (layout::kHeaderHeight, area.getHeight()));
    // The header text is measured in the header label's own font, so header can size the label to
    // fit it.
    const int textWidth = theme::medium (kHeaderFontHeight).getStringWidth (headerLabel.getText());
    const auto header =
        layout::header (headerRow, textWidth, auxButton != nullptr, midiLockButton.isVisible());
    letterBounds = header.letter;
    headerLabel.setBounds (header.label);
    muteButton.setBounds (header.mute);
    soloButton.setBounds (header.solo);
    if (auxButton != nullptr)
        auxButton->setBounds (header.aux);
    // The lock button is given its rectangle even while it is hidden; header returns an empty one
    // in that case.
    midiLockButton.setBounds (header.lock);
    openEditorButton.setBounds (header.openEditor);

    area.removeFromTop (std::min (layout::kChainGapAbove, area.getHeight()));
    chain.setBounds (area.removeFromTop (std::min (layout::kChainHeight, area.getHeight())));
    area.removeFromTop (std::min (layout::kChainGapBelow, area.getHeight()));

    // In the aux context the area below the chain goes to the aux panel, and the hidden knob rows
    // keep their previous bounds.
    if (isAuxContextInForce())
    {
        if (auto* panel = trackAux->selectedTrackPanel())
            panel->setBounds (area);
        return;
    }
    const auto knobs = layout::knobRows (area);
    voiceLabel.setBounds (knobs.voiceLabel);
    voicePage.setBounds (knobs.voicePage);
    // Each note label shares its row's page bounds, since only one of the two is visible at a
    // time.
    noSourceLabel.setBounds (knobs.voicePage);
    fxLabel.setBounds (knobs.fxLabel);
    fxPage.setBounds (knobs.fxPage);
    noEffectLabel.setBounds (knobs.fxPage);
}

} // namespace quor::ui
