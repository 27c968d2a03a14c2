#pragma once

// The setup page's card of MIDI inputs: one row per input with its name, a hint for its role
// and a role combo ("Keyboard" or "Sequencer / 16-track"), and a button that asks for the
// device list to be read again. The owner pushes the list; the card reports role changes.
//
// A role change usually makes the owner push a new list at once, from inside the combo's own
// change callback. The card therefore never deletes a combo while it may be running: replaced
// combos are removed from the card and freed on a later message (or with the card).
//
// Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quor::ui
{
class MidiInputsCard final
    : public juce::Component
    , private juce::AsyncUpdater
{
public:
    struct Input
    {
        juce::String name;
        juce::String identifier;
        bool sequencer = false; // the device drives the sequencer; false: the keyboard role

        bool operator== (const Input&) const = default;
    };

    // Role numbers in onRoleChanged; the role combo's item ids are these plus one.
    static constexpr int keyboardRole = 0;
    static constexpr int sequencerRole = 1;

    static constexpr int rowHeight = 42;
    static constexpr int comboWidth = 190;
    static constexpr int comboHeight = 24;

    MidiInputsCard();
    ~MidiInputsCard() override;

    std::function<void (const std::string& identifier, int role)> onRoleChanged;
    std::function<void()> onRescan;

    /** Replaces the inputs and their role combos, lays out and repaints. */
    void setInputs (std::vector<Input> newInputs);
    const std::vector<Input>& getInputs() const { return inputs; }

    /** The height the card wants for its current inputs. */
    int preferredHeight() const;

    /** The role combo of input index (for the owner's tests), or null. */
    juce::ComboBox* roleCombo (int index) const;
    juce::TextButton& rescanButton() { return rescan; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    std::unique_ptr<juce::ComboBox> makeRoleCombo (const Input& input);
    juce::Rectangle<int> rowsArea() const;
    void paintRow (juce::Graphics& g, const Input& input, juce::Rectangle<int> row) const;
    void handleAsyncUpdate() override;

    std::vector<Input> inputs;
    std::vector<std::unique_ptr<juce::ComboBox>> combos;
    std::vector<std::unique_ptr<juce::ComboBox>> retiredCombos; // freed on the next message
    juce::TextButton rescan{ "Refresh MIDI devices" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiInputsCard)
};
} // namespace quor::ui
