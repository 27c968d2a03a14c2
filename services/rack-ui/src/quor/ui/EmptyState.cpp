/*
 * Lays out and paints the panel shown in place of an empty list. layoutFor works out every part's
 * rectangle from the panel bounds and whether the button shows. paint and resized both use it, so
 * the drawn texts and the button agree. setContent changes the texts and the button's visibility,
 * then runs layout and painting again.
 */
#include "quor/ui/EmptyState.h"

#include "quor/ui/Theme.h"

namespace quor::ui
{
namespace
{
constexpr int margin = 20;
constexpr int maxColumnWidth = 460;
constexpr int blockHeightWithButton = 136;
constexpr int blockHeightWithoutButton = 82;
constexpr int headingRowHeight = 34;
constexpr int headingToBody = 8;
constexpr int bodyHeight = 40;
constexpr int buttonTop = 96;
constexpr int buttonWidth = 160;
constexpr int buttonHeight = 40;
constexpr float headingFontHeight = 22.0f;
constexpr float bodyFontHeight = 13.5f;
} // namespace

EmptyState::EmptyState()
{
    // The button is added hidden; setContent shows it only when its text is not empty.
    addChildComponent (actionButton);
    actionButton.onClick = [this]
    {
        // onAction may be left unset, so it is checked before the call.
        if (onAction)
            onAction();
    };
}

void EmptyState::setContent (const juce::String& newHeading, const juce::String& newBody,
                             const juce::String& buttonText)
{
    heading = newHeading;
    body = newBody;
    actionButton.setButtonText (buttonText);
    actionButton.setVisible (buttonText.isNotEmpty());
    // resized is called directly so the button gets its bounds even when the panel's size has not
    // changed.
    resized();
    repaint();
}

EmptyState::Layout EmptyState::layoutFor (juce::Rectangle<int> bounds, bool withButton)
{
    const auto w = bounds.getWidth(), h = bounds.getHeight();
    // Example: an 800 by 600 panel with the button gives a column 460 wide at x 170 and a block
    // 136 high at y 232. The heading is (170, 232, 460, 34), the body (170, 274, 460, 40) and the
    // button (320, 328, 160, 40). The column and block never get a negative width or height.
    const auto columnWidth = juce::jmax (0, juce::jmin (w - 2 * margin, maxColumnWidth));
    const auto columnX = bounds.getX() + juce::jmax (margin, (w - columnWidth) / 2);
    const auto wanted = withButton ? blockHeightWithButton : blockHeightWithoutButton;
    const auto blockHeight = juce::jmax (0, juce::jmin (wanted, h - 2 * margin));
    const auto blockY = bounds.getY() + juce::jmax (margin, (h - blockHeight) / 2);

    Layout layout;
    layout.block = { columnX, blockY, columnWidth, blockHeight };
    const auto headingHeight = juce::jmin (blockHeight, headingRowHeight);
    layout.heading = layout.block.withHeight (headingHeight);
    const auto bodyOffset = juce::jmin (blockHeight, headingHeight + headingToBody);
    layout.body = { columnX, blockY + bodyOffset, columnWidth,
                    juce::jmin (bodyHeight, blockHeight - bodyOffset) };
    if (withButton)
        layout.button = { columnX + (columnWidth - buttonWidth) / 2,
                          blockY + juce::jmin (blockHeight, buttonTop), buttonWidth, buttonHeight };
    return layout;
}

void EmptyState::paint (juce::Graphics& g)
{
    const auto layout = layoutFor (getLocalBounds(), actionButton.isVisible());
    g.setColour (theme::textColour);
    g.setFont (theme::medium (headingFontHeight));
    g.drawText (heading, layout.heading, juce::Justification::centred, true);

    g.setColour (theme::textDimColour);
    g.setFont (theme::plain (bodyFontHeight));
    // The body wraps to at most two lines and is never squeezed horizontally, since the minimum
    // scale is 1.
    g.drawFittedText (body, layout.body, juce::Justification::centredTop, 2, 1.0f);
}

void EmptyState::resized()
{
    // A hidden button keeps its old bounds.
    if (actionButton.isVisible())
        actionButton.setBounds (layoutFor (getLocalBounds(), true).button);
}

} // namespace quor::ui
