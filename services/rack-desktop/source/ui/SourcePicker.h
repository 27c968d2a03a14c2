#pragma once

// The overlay for choosing what goes into the selected track's voice position: an instrument
// from the library, one of the audio input's stereo pairs, or (when the input has no pairs) a
// way to Setup. Choices are cards in up to three columns, centred under the title; the card
// under the mouse is highlighted and a tap outside every card cancels.
//
// The owner sets the input pairs, the device and the track, then calls rebuild() each time it
// opens the picker. Message thread only.

#include "ui/CardOverlay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace quor::ui
{
class SourcePicker final : public CardOverlay
{
public:
    struct InputPair
    {
        juce::String label;  // e.g. "In 1/2"
        int channelBase = 0; // the first of its two input channels
    };

    enum Kind
    {
        browseKind = 0,
        liveInputKind = 1,
        goToSetupKind = 2,
    };

    struct Option
    {
        juce::String title;
        juce::String subtitle;
        int kind = browseKind;
        int pairIndex = -1;
        juce::Rectangle<int> bounds;
    };

    static constexpr int cardWidth = 220;
    static constexpr int cardHeight = 132;
    static constexpr int columnPitch = 238;
    static constexpr int rowPitch = 150;
    static constexpr int maxColumns = 3;

    SourcePicker();
    ~SourcePicker() override;

    std::function<void()> onBrowse;
    std::function<void (int channelBase, juce::String label)> onLiveInput;
    std::function<void()> onGoToSetup;

    void setDeviceName (const juce::String& name) { deviceName = name; }
    void setPairs (std::vector<InputPair> newPairs) { pairs = std::move (newPairs); }
    /** The 1-based track number shown in the title. */
    void setTrack (int trackNumber) { track = trackNumber; }

    /** Rebuilds the cards from the pairs and the device, and lays them out. */
    void rebuild();

    const std::vector<Option>& getOptions() const { return options; }
    juce::String titleText() const override;

    /** Places the title and the cards for the current size. */
    void layout();

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseUp (const juce::MouseEvent& event) override;

private:
    int cardAt (juce::Point<int> position) const override;

    juce::String deviceName;
    std::vector<InputPair> pairs;
    std::vector<Option> options;
    int track = 1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SourcePicker)
};
} // namespace quor::ui
