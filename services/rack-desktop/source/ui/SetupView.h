#pragma once

// The Setup page: the content library with its refresh buttons and progress, the audio input
// and output devices with the input's stereo pairs, and the MIDI inputs with their roles.
//
// It only presents: the owner pushes the devices, the library's state and the refresh's
// progress and result, and acts on the callbacks. While a refresh runs (setRunning) the
// progress bar and "Cancel" show and both refresh buttons are disabled; before the library
// was first built (setNotBuilt) the first button reads "Run First Refresh".
//
// Message thread only.

#include "ui/MidiInputsCard.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <string>
#include <vector>

namespace quor::ui
{
class SetupView final : public juce::Component
{
public:
    SetupView();
    ~SetupView() override;

    std::function<void (const juce::String& name)> onInputDevice;
    std::function<void (const juce::String& name)> onOutputDevice;
    std::function<void (bool assetsOnly)> onRefresh;
    std::function<void()> onCancel;
    std::function<void()> onRescanMidi;
    std::function<void (const std::string& identifier, int role)> onMidiRole;

    /** The audio devices as the audio card shows them. */
    struct AudioState
    {
        juce::StringArray inputs{};
        juce::String currentInput{};
        juce::String pairs{}; // the current input's stereo pairs as one text
        juce::StringArray outputs{};
        juce::String currentOutput{};
    };

    /** Refills both device combos and the pairs line. */
    void setAudioState (const AudioState& state);

    /** Replaces the MIDI inputs; the MIDI card grows with them. */
    void setMidiInputs (std::vector<MidiInputsCard::Input> inputs);

    // The library's state; call applyRunState() after changing running or notBuilt.
    void setLibraryPathText (const juce::String& text);
    void setStatusText (const juce::String& text);
    void setNotBuilt (bool shouldShowNotBuilt);
    void setRunning (bool isRunning);
    void setProgress (double fraction);
    void setProgressBarText (const juce::String& text);

    /** Shows or hides the running refresh's controls and names the first button. */
    void applyRunState();

    /** A refresh ended: the result text on one line, the status "Ready" or "Failed". */
    void setRefreshDone (const juce::String& text, bool ok);

    const juce::String& getPairsText() const { return pairsText; }
    const juce::String& getStatusText() const { return statusText; }
    const juce::String& getProgressText() const { return progressText; }
    bool isRunning() const { return running; }
    bool isNotBuilt() const { return notBuilt; }
    double getProgress() const { return progress; }

    /** The status line as drawn under the library path. */
    juce::String statusLine() const;

    juce::ComboBox& inputCombo() { return inputBox; }
    juce::ComboBox& outputCombo() { return outputBox; }
    juce::TextButton& fullRefreshButton() { return fullRefresh; }
    juce::TextButton& assetsOnlyButton() { return assetsOnly; }
    juce::TextButton& cancelButton() { return cancel; }
    juce::ProgressBar& progressBar() { return bar; }
    MidiInputsCard& midiCard() { return midi; }

    juce::Rectangle<int> titleBounds() const { return titleArea; }
    juce::Rectangle<int> libraryCardBounds() const { return libraryCard; }
    juce::Rectangle<int> audioCardBounds() const { return audioCard; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void wireCallbacks();
    void layOutLibraryCard();
    void layOutAudioCard();
    void paintTitle (juce::Graphics& g) const;
    void paintLibraryCard (juce::Graphics& g) const;
    void paintAudioCard (juce::Graphics& g) const;

    juce::ComboBox inputBox;
    juce::ComboBox outputBox;
    juce::TextButton fullRefresh{ "Full Refresh" };
    juce::TextButton assetsOnly{ "Assets only" };
    juce::TextButton cancel{ "Cancel" };
    MidiInputsCard midi;
    double progress = 0.0; // read by the progress bar
    juce::ProgressBar bar{ progress };

    juce::String pairsText{ juce::String::fromUTF8 ("—") };
    juce::String libraryPathText;
    juce::String statusText;
    juce::String progressText;
    bool notBuilt = false;
    bool running = false;

    juce::Rectangle<int> titleArea;
    juce::Rectangle<int> libraryCard;
    juce::Rectangle<int> audioCard;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SetupView)
};
} // namespace quor::ui
