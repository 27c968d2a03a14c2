/*
 * Draws the sequencer information overlay and wires its two buttons. boxBounds recomputes the box
 * from the current size in paint, resized and mouseDown, so drawing, button placement and
 * outside-click detection agree. Both buttons act through the replaceable members openUrl and
 * onClose, and each checks that its callback is set before calling it.
 */
#include "ui/seams/SeqInfoPanel.h"

#include "quor/ui/Theme.h"

namespace kavra::rack::ui
{
namespace th = quor::ui::theme;

// Built once, on first call. paint draws one 26-pixel row per entry, so the size of this list sets
// how many rows appear.
const juce::StringArray& SeqInfoPanel::featureLines()
{
    static const juce::StringArray lines{ "Step Sequencer", "Generative (Euclid, Turing...)",
                                          "Arpeggiator", "Scenes & Variations",
                                          "Hardware controller integration" };
    return lines;
}

SeqInfoPanel::SeqInfoPanel()
    : learnMore (juce::String (juce::CharPointer_UTF8 ("Learn more\xe2\x80\xa6")))
{
    // The default opener. Tests can replace it after construction, because the click handler reads
    // the member at click time.
    openUrl = [] (const juce::URL& url) { url.launchInDefaultBrowser(); };
    learnMore.setColour (juce::TextButton::textColourOffId, th::accentColour);
    continueUsing.setColour (juce::TextButton::textColourOffId, th::textMutedColour);
    learnMore.onClick = [this]
    {
        if (openUrl)
            openUrl (juce::URL (kLearnMoreUrl));
    };
    continueUsing.onClick = [this]
    {
        if (onClose)
            onClose();
    };
    addAndMakeVisible (learnMore);
    addAndMakeVisible (continueUsing);
}

juce::Rectangle<int> SeqInfoPanel::boxBounds() const
{
    // Integer centring: a panel smaller than 440 x 320 puts the box's left or top below zero.
    return { (getWidth() - kBoxWidth) / 2, (getHeight() - kBoxHeight) / 2, kBoxWidth, kBoxHeight };
}

void SeqInfoPanel::paint (juce::Graphics& g)
{
    g.fillAll (th::backgroundColour.withAlpha (0.72f));
    const auto box = boxBounds();
    g.setColour (th::panelColour);
    g.fillRoundedRectangle (box.toFloat(), 12.0f);
    g.setColour (th::hairlineColour);
    g.drawRoundedRectangle (box.toFloat().reduced (0.5f), 12.0f, 1.0f);

    g.setColour (th::textColour);
    g.setFont (th::medium (19.0f));
    g.drawText (kTitle, box.getX() + 28, box.getY() + 24, 384, 30, juce::Justification::centredLeft,
                true);

    g.setFont (th::plain (13.5f));
    const auto tick = juce::String (juce::CharPointer_UTF8 ("\xe2\x9c\x93"));
    for (int i = 0; i < featureLines().size(); ++i)
    {
        // Rows start 66 pixels below the box top and step by 26. The five lines end at 196, above
        // the buttons at 264.
        const juce::Rectangle<int> row (box.getX() + 28, box.getY() + 66 + i * 26, 384, 26);
        g.setColour (th::accentColour);
        g.drawText (tick, row.withWidth (22), juce::Justification::centredLeft, false);
        g.setColour (th::textMutedColour);
        g.drawText (featureLines()[i], row.withTrimmedLeft (22), juce::Justification::centredLeft,
                    true);
    }
}

void SeqInfoPanel::resized()
{
    const auto box = boxBounds();
    learnMore.setBounds (box.getX() + 29, box.getY() + 264, 128, 30);
    continueUsing.setBounds (box.getX() + 169, box.getY() + 264, 168, 30);
}

void SeqInfoPanel::mouseDown (const juce::MouseEvent& e)
{
    // A press outside the box closes the overlay; a press on the box's own background is ignored.
    if (!boxBounds().contains (e.getPosition()) && onClose)
        onClose();
}
} // namespace kavra::rack::ui
