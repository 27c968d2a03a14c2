#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kavra::rack::host
{

// Writes a normalised value into a hosted parameter as the rack's host does: inside a change
// gesture, so the plug-in's editor and automation see one complete edit. Message thread.
void writeWithGesture (juce::AudioProcessorParameter& parameter, float value);

// Marks the calling thread as running `processor`'s block for the scope's life: what the
// processor reports meanwhile on this thread is what it was played (JUCE's VST3 host turns the
// MIDI controllers a plug-in maps into parameter changes there). The audio thread, around each
// processBlock call; it allocates nothing and locks nothing.
class BlockInProgress final
{
public:
    explicit BlockInProgress (const juce::AudioProcessor& processor) noexcept;
    ~BlockInProgress();
    BlockInProgress (const BlockInProgress&) = delete;
    BlockInProgress& operator= (const BlockInProgress&) = delete;

    // Whether the calling thread is inside `processor`'s block. Any thread.
    static bool runs (const juce::AudioProcessor* processor) noexcept;

private:
    const juce::AudioProcessor* previous;
};

// What one hosted instance reports that may show the musician changing its sound. It listens
// to the instance for the instance's whole life (quor/host/InstanceLifetime.h's shareInstance
// adds it and keeps it until the instance is gone), so no callback can reach it freed; a held
// slot's watch (HeldSound) arms it and reads it.
//
// Evidence, while armed:
// - Kavra's own writes (write(): knobs, controllers through the router, the morph, presets)
//   that move a value, at any time;
// - from the plug-in's side, only what happens while its editor is shown or inside a change
//   gesture the plug-in began: a parameter moved away from its value when armed, a gesture
//   begun, a report that its non-parameter state changed (VST3's setDirty). A plug-in that
//   moves its own parameters (an LFO) or reports changes from a timer with its editor hidden
//   is left alone;
// - never a parameter that is played or measured (ListedParameters.h's
//   parametersPlayedOrMeasured: read-only, hidden, mapped to a MIDI controller), nor anything
//   reported inside the instance's own block (BlockInProgress): playing is not changing the
//   sound.
//
// Threads: the callbacks may come from any thread, the audio thread included; they only read
// what the constructor set and load and store atomics (no allocation, no lock of ours). A
// report that comes while a watch is being armed may be judged by the old or the new values.
// Everything else is message thread only.
class SoundEvidence final : public juce::AudioProcessorListener
{
public:
    explicit SoundEvidence (const juce::AudioPluginInstance& instance);

    // Starts a watch: evidence from now on, against these values (entry i for parameter i).
    void arm (const std::vector<float>& valuesNow);
    void disarm();

    // Kavra's write, wrapped in a gesture as a host writes; it counts when armed and the value
    // differs from the parameter's.
    void write (juce::AudioProcessorParameter& parameter, float value);

    // The plug-in's editor is shown or hidden (any slot, held or not).
    void setEditorShown (bool shown) noexcept { editorShown = shown; }
    bool isEditorShown() const noexcept { return editorShown; }

    // Whether, since armed, there was evidence; whether the plug-in reported anything of its
    // own (a parameter, a gesture, a change of state) while its editor was shown.
    bool acted() const noexcept { return evidence; }
    bool reportedWhileShown() const noexcept { return reported; }

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override;
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override;

    // Whether a report about parameter `index` from `processor` comes from the plug-in's side
    // and may count.
    bool fromThePluginsSide (const juce::AudioProcessor* processor, int index) const noexcept;
    void noteReport() noexcept;

    const std::size_t count;
    const std::vector<bool> playedOrMeasured; // set in the constructor, then only read
    const std::unique_ptr<std::atomic<float>[]> valuesThen;
    const std::unique_ptr<std::atomic<bool>[]> gestureOpen; // begun by the plug-in
    std::atomic<int> openGestures{ 0 };
    std::atomic<bool> armed{ false };
    std::atomic<bool> hostWriting{ false };
    std::atomic<bool> editorShown{ false };
    std::atomic<bool> evidence{ false };
    std::atomic<bool> reported{ false };
};

// Watches a plug-in whose slot holds a state file Kavra could not read back (PluginStateIO.h),
// for evidence that the musician changed its sound: what its SoundEvidence gathers, another
// program than it had then (JUCE reports every restart a VST3 asks for as programChanged, so
// that flag alone is no evidence; the values a new program brings arrive as parameters), and,
// for a plug-in that reported nothing of its own while its editor was shown, its state bytes
// changed while the editor was shown. Bytes that also move with the editor hidden and nothing
// touched (meters, counters, time stamps kept in the state) never count: they are learnt from
// the states taken with the editor hidden (at the start, as it is shown, and at each judgement
// once bytes changed in the editor).
//
// Message thread only. A watch holds the instance; it neither adds nor removes a listener.
class HeldSound final
{
public:
    HeldSound (std::shared_ptr<juce::AudioPluginInstance> instance,
               std::shared_ptr<SoundEvidence> evidence);
    ~HeldSound();
    HeldSound (const HeldSound&) = delete;
    HeldSound& operator= (const HeldSound&) = delete;

    // The plug-in's editor was shown or hidden.
    void editorShown();
    void editorHidden();

    // Whether there is evidence of a changed sound (see above).
    bool changed();

private:
    std::string stateNow() const;
    void learnWhatMovesAlone (const std::string& now);
    bool bytesChangedInEditor();

    const std::shared_ptr<juce::AudioPluginInstance> plugin;
    const std::shared_ptr<SoundEvidence> evidence;
    const int programThen;

    std::string lastHiddenState;
    std::optional<std::string> stateWhenShown; // while the editor is shown
    std::vector<bool> movesAlone;              // byte positions
    std::vector<bool> changedInEditor;         // byte positions
};

} // namespace kavra::rack::host
