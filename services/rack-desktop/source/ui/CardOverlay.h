#pragma once

// What the full-window overlays of cards (the set panel, the source picker) share: a
// translucent backdrop, a title at the left of the top line with a hint at its right, cards
// that light up under the mouse, and a callback for the tap that cancels.
//
// An overlay keeps and lays out its own cards. It places its title (titleArea), says which card
// lies under a point (cardAt) and paints each card through paintCard. Overlays start hidden.
// Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace quor::ui
{
class CardOverlay : public juce::Component
{
public:
    /** Called on a tap that cancels the overlay; may be left unset. */
    std::function<void()> onCancel;

    ~CardOverlay() override;

    /** The text at the left of the top line. */
    virtual juce::String titleText() const = 0;

    /** The title as drawn in `width` pixels of `font`, the room the hint leaves: titleText()
        unless an overlay cuts a name in it to that room. */
    virtual juce::String shownTitle (const juce::Font& font, float width) const;

    /** The card under the mouse, or -1. */
    int getHover() const { return hover; }
    juce::Rectangle<int> titleBounds() const { return titleArea; }

    void mouseMove (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;

protected:
    /** What a card shows: a glyph on a tinted square, then a title and a subtitle. */
    struct CardFace
    {
        juce::String glyph, title, subtitle;
        juce::Colour tint;
        float titleSize = 13.0f;
        float subtitleSize = 10.5f;
    };

    /** backdropAlpha: how much of what lies behind the backdrop hides; hint: the top line's
        right-hand text. */
    CardOverlay (float backdropAlpha, const juce::String& hint);

    /** The index of the card under position, or -1. */
    virtual int cardAt (juce::Point<int> position) const = 0;

    /** Forgets the card under the mouse, for when the cards are rebuilt. */
    void clearHover() noexcept { hover = -1; }

    /** Fills the backdrop and paints the title and the hint. */
    void paintBackdrop (juce::Graphics& g) const;

    /** Paints a card in bounds, lit when hovered. */
    static void paintCard (juce::Graphics& g, juce::Rectangle<int> bounds, bool hovered,
                           const CardFace& face);

    /** The index of the first card whose bounds contain position, or -1. */
    template <typename Card>
    static int indexOfCardAt (const std::vector<Card>& cards, juce::Point<int> position)
    {
        for (int i = 0; i < (int) cards.size(); ++i)
            if (cards[(size_t) i].bounds.contains (position))
                return i;
        return -1;
    }

    juce::Rectangle<int> titleArea;

private:
    void setHover (int index);

    float backdropAlpha;
    juce::String hint;
    int hover = -1;
};
} // namespace quor::ui
