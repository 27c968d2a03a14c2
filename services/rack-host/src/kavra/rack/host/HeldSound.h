#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

namespace kavra::rack::host
{

// Writes a normalised value into a hosted parameter as the rack's host does: inside a change
// gesture, so the plug-in's editor and automation see one complete edit. Message thread.
void writeWithGesture (juce::AudioProcessorParameter& parameter, float value);

// Watches a plug-in whose slot holds a state file Kavra could not read back (PluginStateIO.h),
// for evidence that the musician changed its sound. Its state bytes are no such evidence: many
// plug-ins keep meters, counters or time stamps in their state, which move as they play. What
// counts, from the moment the watch begins:
// - a parameter the plug-in reports moved away from its value then, by whatever road (Kavra's
//   knobs, controllers, the morph and presets through write(); the plug-in's own editor through
//   JUCE's parameter listener), except those only the plug-in moves (read-only meters,
//   ListedParameters.h's readOnlyParameters);
// - a change gesture the plug-in begins (its editor's knob grabbed), and any value Kavra writes
//   that differs from the parameter's;
// - the plug-in's report that its non-parameter state changed (VST3's setDirty, which JUCE
//   passes on as audioProcessorChanged with nonParameterStateChanged);
// - another program than it had then. JUCE reports every restart a VST3 asks for (a new latency
//   or bus layout too) as programChanged, so that flag alone is no evidence; the values a new
//   program brings arrive as parameter changes;
// - where the plug-in reports nothing: its state no longer the same bytes when its editor, shown
//   since the watch began, is hidden again, or at the judgement while it is still shown. Only
//   the editor makes the bytes count: a plug-in whose state moves on its own is judged changed
//   once its editor was shown, never while it is left alone.
//
// The watch shares the instance and listens to it from construction to destruction; both happen
// on the message thread, where the instance's other owners (the host and the graph) also let go.
// The listener callbacks may come from any thread, the audio thread included (a JUCE-built
// plug-in on Linux reports setDirty from a message thread of its own, and some plug-ins report
// edits from their audio thread): they only read what the constructor set and set one atomic
// flag (no allocation, no lock of ours). Everything else is message thread only.
class HeldSound final : private juce::AudioProcessorListener
{
public:
    explicit HeldSound (std::shared_ptr<juce::AudioPluginInstance> instance);
    ~HeldSound() override;

    // Kavra's own write of a normalised value into one of the instance's parameters, wrapped in
    // a gesture as a host writes; it counts when the value differs from the parameter's.
    void write (juce::AudioProcessorParameter& parameter, float value);

    // The plug-in's editor was shown or hidden.
    void editorShown();
    void editorHidden();

    // Whether there is evidence of a changed sound (see above).
    bool changed() const;

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override;
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override;

    bool stateDiffersFromShown() const;

    const std::shared_ptr<juce::AudioPluginInstance> plugin;
    // Set before the listener is added, then only read.
    const std::vector<float> valuesThen;
    const std::vector<bool> readOnly;
    const int programThen;

    std::atomic<bool> acted{ false };
    std::atomic<bool> hostWriting{ false };
    std::optional<std::size_t> stateWhenShown; // while the editor is shown
};

} // namespace kavra::rack::host
