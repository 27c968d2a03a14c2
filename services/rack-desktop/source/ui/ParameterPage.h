#pragma once

#include "quor/core/ParameterDescriptor.h"

#include "ui/ShownLabel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace quor::ui
{

/*  A grid of rotary knobs, one per parameter descriptor, eight columns wide.

    The page never holds the model: its owner hands it descriptors and values, pushes live values
    in with setValues, and hears every knob movement through onParameterChanged as a parameter id
    and a value in the descriptor's range. While the user drags a knob, pushed values leave that
    knob alone, so a 15 Hz poll never fights the hand.

    A descriptor whose maximum is not above its minimum (or whose bounds are not finite) gets a
    safe display range and a disabled knob: it is shown, but it never writes a value the
    parameter cannot hold.

    Message thread only. The knob's callback copies what it needs before calling out and touches
    nothing after, so a value set from code or typed into a knob's box may lead its owner to
    rebuild the page from inside onParameterChanged. A mouse drag may not: JUCE's slider goes on
    writing to itself after reporting a dragged value, so an owner applies a knob movement and
    leaves rebuilding to its next refresh.
*/
class ParameterPage final : public juce::Component
{
public:
    using ValueMap = std::map<std::string, float>;

    struct Control
    {
        std::string paramId;
        juce::Slider slider;
        ShownLabel label; // the plug-in's name for the parameter, made safe and cut
    };

    // The range a knob shows: the descriptor's own when it is usable, else a guarded one.
    struct Range
    {
        double min = 0.0;
        double max = 1.0;
        bool usable = true; // false: the descriptor's range was empty or not finite
    };

    // Where control `index` of `count` sits in a page of `bounds` (the grid's geometry).
    struct Cell
    {
        juce::Rectangle<int> label;
        juce::Rectangle<int> slider;
    };

    static constexpr int kColumns = 8;
    static constexpr int kTitleHeight = 30;
    static constexpr int kMaxCellHeight = 128;
    static constexpr int kLabelHeight = 18;
    static constexpr int kKnobInset = 5;
    static constexpr int kTextBoxWidth = 72;
    static constexpr int kTextBoxHeight = 18;

    ParameterPage();
    ~ParameterPage() override;

    std::function<void (const std::string& paramId, float value)> onParameterChanged;

    // Rebuilds every knob. A value missing from `values` starts the knob at the default.
    void setParameters (juce::String title, std::vector<core::ParameterDescriptor> descriptors,
                        const ValueMap& values);

    // Moves the knobs that have a value in `values`, without notification, except the one
    // being dragged. Values that are not finite are ignored.
    void setValues (const ValueMap& values);

    const juce::String& getTitle() const { return title; }
    int getNumControls() const { return static_cast<int> (controls.size()); }
    const Control* findControl (const std::string& paramId) const;
    Control* findControl (const std::string& paramId);
    const Control* getControl (int index) const;
    Control* getControl (int index);
    const std::string& getDraggingId() const { return draggingId; }

    static Range rangeFor (const core::ParameterDescriptor& descriptor);
    static Cell cellFor (juce::Rectangle<int> bounds, bool hasTitle, int count, int index);

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    std::unique_ptr<Control> makeControl (const core::ParameterDescriptor& descriptor,
                                          const ValueMap& values);
    void wireSlider (Control& control);

    juce::String title;
    std::vector<std::unique_ptr<Control>> controls;
    std::string draggingId;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterPage)
};

} // namespace quor::ui
