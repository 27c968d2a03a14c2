#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <string>

namespace quor::ui
{

/*  One of the sixteen track cards of the perform page: track number, the source's name and
    preset (or that its plug-in did not load), mute and solo marks, the keyboard-target and
   MIDI-lock glyphs, an auxiliary source's badge, and a veil when the track is silent.

    The perform view writes the public fields and repaints; a press calls onTap. Message thread
    only.
*/
class TrackCard final : public juce::Component
{
public:
    std::function<void()> onTap;

    int index = 0;
    std::string sourceName; // the names as the set holds them: made safe and cut when drawn
    std::string presetName;
    bool hasSource = false;
    bool sourceMissing = false; // the source's plug-in did not load: said in the preset's place
    bool selected = false;
    bool muted = false;
    bool soloed = false;
    bool silent = false; // muted, or another track is soloed
    bool keyboardTarget = false;
    bool midiLocked = false;
    juce::String badgeText;
    bool badgeTransportPlaying = false;
    bool badgeActive = false;

    static constexpr float kFrameInset = 3.0f;
    static constexpr float kCornerRadius = 8.0f;
    static constexpr int kInnerInset = 10;

    // The painted frame of a card of `bounds`.
    static juce::Rectangle<float> frameFor (juce::Rectangle<int> bounds);
    // The keyboard glyph's box at the bottom right of the card's inner area.
    static juce::Rectangle<float> keyboardGlyphBox (juce::Rectangle<int> bounds);

    static void drawKeyboardGlyph (juce::Graphics& g, juce::Rectangle<float> box);
    static void drawPadlock (juce::Graphics& g, juce::Rectangle<float> box);

    // What the card shows on its name line and on its preset line (empty when it shows none):
    // the names made safe and cut to the card.
    juce::String shownName() const;
    juce::String shownPreset() const;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;

private:
    void paintFrame (juce::Graphics& g, juce::Rectangle<float> frame) const;
    void paintTopRow (juce::Graphics& g) const;
    void paintNames (juce::Graphics& g) const;
    // How wide the preset (or "plug-in not loaded") line may run: up to the glyphs beside it.
    int secondLineWidth() const;
    void paintGlyphs (juce::Graphics& g) const;
    void paintBadge (juce::Graphics& g) const;
};

} // namespace quor::ui
