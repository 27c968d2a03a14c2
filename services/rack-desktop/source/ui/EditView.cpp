/*
 * Builds the edit page: a header row with a painted letter badge, a title label and an editor
 * button, and below it either the parameter knobs or a note in the same area. setState takes one
 * snapshot of what to show and chooses between the knobs and the note. A click on the editor
 * button is forwarded through onOpenEditor, and a knob change on the page is forwarded through
 * onParameter. resized lays out the header row first and gives what is left to the page and the
 * note.
 */
#include "ui/EditView.h"

#include "quor/ui/Theme.h"

#include <algorithm>

namespace quor::ui
{

namespace
{
constexpr float kHeaderFontHeight = 18.0f;
constexpr float kLetterFontHeight = 16.0f;
constexpr float kBadgeRadius = 9.0f;
constexpr float kNoteFontHeight = 12.5f;
} // namespace

// For example, the header "drums" gives "D" when the slot holds a plug-in and an empty string when
// it does not; an empty string makes paint skip the badge.
juce::String letterFor (const juce::String& header, bool slotHasPlugin)
{
    return slotHasPlugin ? header.substring (0, 1).toUpperCase() : juce::String();
}

void paintLetterBadge (juce::Graphics& g, juce::Rectangle<int> bounds, const juce::String& letter)
{
    // Nothing is drawn when there is no letter or before the first layout has set letterBounds.
    if (letter.isEmpty() || bounds.isEmpty())
        return;
    g.setColour (theme::badgeColour);
    g.fillRoundedRectangle (bounds.toFloat(), kBadgeRadius);
    g.setColour (theme::accentLightColour);
    g.setFont (theme::medium (kLetterFontHeight));
    g.drawText (letter, bounds, juce::Justification::centred, false);
}

EditView::EditView()
{
    headerLabel.setColour (juce::Label::textColourId, theme::textColour);
    headerLabel.setFont (theme::medium (kHeaderFontHeight));
    addAndMakeVisible (headerLabel);

    editorButton.setColour (juce::TextButton::textColourOffId, theme::accentColour);
    editorButton.onClick = [this]
    {
        // The copy keeps the target alive while it runs, even if the callback reassigns
        // onOpenEditor.
        const auto callback = onOpenEditor;
        if (callback)
            callback();
    };
    addAndMakeVisible (editorButton);

    page.onParameterChanged = [this] (const std::string& paramId, float value)
    {
        // The same copy-then-call as the editor button, so that a handler which replaces
        // onParameter cannot end the call early.
        const auto callback = onParameter;
        if (callback)
            callback (paramId, value);
    };
    addAndMakeVisible (page);

    noteLabel.setJustificationType (juce::Justification::centred);
    noteLabel.setFont (theme::plain (kNoteFontHeight));
    noteLabel.setColour (juce::Label::textColourId, theme::dangerColour);
    // The note starts hidden; setState shows it only when a note is given.
    addChildComponent (noteLabel);
}

EditView::~EditView() = default;

void EditView::setState (State state)
{
    headerLabel.setText (state.header, juce::dontSendNotification);
    letter = letterFor (state.header, state.slotHasPlugin);
    editorButton.setEnabled (state.slotHasPlugin);
    const bool noted = state.note.isNotEmpty();
    noteLabel.setText (state.note, juce::dontSendNotification);
    noteLabel.setVisible (noted);
    page.setVisible (!noted);
    // With a note the page is emptied, so it offers no knob whatever the descriptors hold; without
    // one, the descriptors are moved in along with the stored values.
    if (noted)
        page.setParameters ({}, {}, {});
    else
        page.setParameters ({}, std::move (state.descriptors), state.values);
    // The letter badge is painted by this component and not by a child, so a changed letter needs
    // this repaint.
    repaint();
}

void EditView::paint (juce::Graphics& g)
{
    g.fillAll (theme::backgroundColour);
    paintLetterBadge (g, letterBounds, letter);
}

void EditView::resized()
{
    auto content = getLocalBounds().reduced (kInsetX, kInsetY);
    // The header height is clamped so that it never exceeds the content. For example, at a total
    // height of 60 the content is 28 high, the header takes all 28, and the page gets nothing.
    auto header = content.removeFromTop (std::min (kHeaderHeight, content.getHeight()));

    auto button = header.removeFromRight (kButtonWidth);
    editorButton.setBounds (button.withSizeKeepingCentre (kButtonWidth, kButtonHeight));

    // The badge is a 40 by 40 square centred in a 46-wide cell at the left of the header.
    letterBounds =
        header.removeFromLeft (kLetterCell).withSizeKeepingCentre (kLetterSize, kLetterSize);
    header.removeFromLeft (kGap);
    headerLabel.setBounds (header);

    // The page and the note get identical bounds; setState keeps exactly one of them visible.
    content.removeFromTop (kPageGap);
    page.setBounds (content);
    noteLabel.setBounds (content);
}

} // namespace quor::ui
