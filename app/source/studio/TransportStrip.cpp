/*
 * Keeps its own copy of the tempo and play state. update refreshes them from the snapshot. A drag
 * on the label goes through TempoDrag to applyTempo, which shows and sends the new value at once.
 * The button defers to onToggle when it is set and otherwise posts Play or Stop itself.
 */
#include "studio/TransportStrip.h"

#include "studio/SeqLayout.h"

#include "quor/ui/Theme.h"

namespace kavra::studio
{
namespace th = quor::ui::theme;

TransportStrip::TransportStrip (SeqToRackSource& b, std::function<void (double)> tempoCallback,
                                std::function<void()> toggleCallback)
    : onTempo (std::move (tempoCallback))
    , onToggle (std::move (toggleCallback))
    , bridge (b)
{
    button.setColour (juce::TextButton::textColourOffId, th::textMutedColour);
    button.setTooltip ("Start or stop the sequencer (Space)");
    button.onClick = [this] { buttonClicked(); };
    addAndMakeVisible (button);

    label.setJustificationType (juce::Justification::centred);
    label.setColour (juce::Label::textColourId, th::textColour);
    label.setFont (th::medium (14.0f));
    label.setTooltip (
        juce::String (juce::CharPointer_UTF8 ("Tempo \xe2\x80\x94 drag vertically to change")));
    // The label takes clicks itself but its children do not, so drags on it reach tempoDrag.
    label.setInterceptsMouseClicks (true, false);
    label.setText (juce::String (tempo) + " BPM", juce::dontSendNotification);
    label.addMouseListener (&tempoDrag, false);
    addAndMakeVisible (label);
}

TransportStrip::~TransportStrip()
{
    // The listener is removed here because tempoDrag, declared last, is destroyed before label,
    // which would otherwise still hold it.
    label.removeMouseListener (&tempoDrag);
}

void TransportStrip::buttonClicked()
{
    if (onToggle)
    {
        onToggle();
        return;
    }
    // Which event is posted depends on playing from the last update.
    bridge.post ({ playing ? quor::event::Stop : quor::event::Play, 0, 0.0f });
}

void TransportStrip::update (bool nowPlaying, double snapshotTempo)
{
    playing = nowPlaying;
    button.setButtonText (playing ? "STOP" : "PLAY");
    button.setColour (juce::TextButton::textColourOffId,
                      playing ? th::accentColour : th::textMutedColour);
    // While the pointer hovers or drags, the shown tempo keeps the dragged value instead of the
    // snapshot's.
    if (label.isMouseOverOrDragging())
        return;
    // The cast truncates, so 120.9 shows as 120.
    tempo = (int) snapshotTempo;
    label.setText (juce::String (tempo) + " BPM", juce::dontSendNotification);
}

int TransportStrip::draggedTempo (int startTempo, int dy)
{
    // For example, from 120 a dy of -10 gives 120 - (-2) = 122, and a dy of 500 gives -5, clamped
    // to 30. Division truncates toward zero, so less than 4 pixels changes nothing.
    return juce::jlimit (kMinTempo, kMaxTempo, startTempo - dy / kPixelsPerBpm);
}

void TransportStrip::applyTempo (int bpm)
{
    tempo = juce::jlimit (kMinTempo, kMaxTempo, bpm);
    label.setText (juce::String (tempo) + " BPM", juce::dontSendNotification);
    bridge.requestTempo (tempo);
    if (onTempo)
        onTempo ((double) tempo);
}

void TransportStrip::TempoDrag::mouseDown (const juce::MouseEvent&)
{
    // Each drag measures from the tempo at the press, not from the value it last applied.
    strip.dragStartTempo = strip.tempo;
}

void TransportStrip::TempoDrag::mouseDrag (const juce::MouseEvent& e)
{
    strip.applyTempo (draggedTempo (strip.dragStartTempo, e.getDistanceFromDragStartY()));
}

void TransportStrip::resized()
{
    const auto layout = seqlayout::transport (getWidth(), getHeight());
    button.setBounds (layout.button);
    label.setBounds (layout.tempo);
}
} // namespace kavra::studio
