#pragma once

#include "ui/ParameterPage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <string>
#include <vector>

namespace quor::ui
{

/*  The edit page: the selected slot's header with its letter badge, an "Open plugin editor"
    button and a knob for every parameter the plug-in host describes for the slot, or a note in
    their place when no loaded plug-in plays the slot.

    The view holds no model. Its owner calls setState after every change and pushes live values
    straight into getPage().setValues while the page shows; every knob movement leaves through
    onParameter as a parameter id and a value in the descriptor's range.

    Message thread only.
*/
class EditView final : public juce::Component
{
public:
    static constexpr int kInsetX = 18;
    static constexpr int kInsetY = 16;
    static constexpr int kHeaderHeight = 46;
    static constexpr int kLetterCell = 46;
    static constexpr int kLetterSize = 40;
    static constexpr int kGap = 12;
    static constexpr int kButtonWidth = 168;
    static constexpr int kButtonHeight = 30;
    static constexpr int kPageGap = 8;

    EditView();
    ~EditView() override;

    std::function<void (const std::string& paramId, float value)> onParameter;
    std::function<void()> onOpenEditor;

    // What the page shows, filled by name.
    struct State
    {
        juce::String header{};      // the selected slot's title
        bool slotHasPlugin = false; // the letter badge and the editor button need a plug-in
        std::vector<core::ParameterDescriptor> descriptors{}; // every one gets a knob; moved in
        ParameterPage::ValueMap values{};                     // the slot's stored values
        // Shown in place of the knobs when no loaded plug-in plays the slot (noKnobsNote): the
        // page then offers no knob, whatever `descriptors` holds. Empty: the knobs show.
        juce::String note{};
    };

    void setState (State state);

    ParameterPage& getPage() { return page; }
    const juce::Label& getHeaderLabel() const { return headerLabel; }
    const juce::Label& getNoteLabel() const { return noteLabel; }
    juce::TextButton& getEditorButton() { return editorButton; }
    const juce::String& getLetter() const { return letter; }
    juce::Rectangle<int> getLetterBounds() const { return letterBounds; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    juce::Label headerLabel;
    juce::Label noteLabel;
    juce::TextButton editorButton{ "Open plugin editor" };
    ParameterPage page;
    juce::String letter;
    juce::Rectangle<int> letterBounds;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditView)
};

// The upper-case first character of `header` when the slot holds a plug-in, else empty.
juce::String letterFor (const juce::String& header, bool slotHasPlugin);

// Paints a slot's letter badge into `bounds` (nothing when either is empty).
void paintLetterBadge (juce::Graphics& g, juce::Rectangle<int> bounds, const juce::String& letter);

} // namespace quor::ui
