#pragma once

#include "MacroRows.h"
#include "kavra/rack/host/HeldSound.h"
#include "quor/core/DummyPluginHost.h"
#include "quor/core/IParameterSink.h"
#include "quor/core/ParameterDescriptor.h"
#include "quor/core/SlotSelection.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace kavra::rack::host
{
struct LoadFailure;
}

// Owns every loaded VST3 instance of the rack, one per slot, keyed by (track, slot kind, effect
// index). It loads plug-ins in stereo, describes their first eight shown parameters for the
// rack's controls, forwards parameter values, saves and restores state blobs, and re-keys effects
// when the interface removes or reorders them. The processing graph shares the instances, so an
// instance the host drops keeps playing until the next graph replaces it; whichever owner lets
// go last releases the instance and destroys it (quor/host/InstanceLifetime.h).
//
// Message thread only. Operations on a key that holds nothing do nothing and return false or an
// empty result; none throws. Log lines go through juce::Logger and start "Quor Rack: ".
class JucePluginHost final : public quor::core::IParameterSink
{
public:
    using ParameterMap = std::map<std::string, juce::AudioProcessorParameter*>;

    struct Loaded
    {
        std::shared_ptr<juce::AudioPluginInstance> instance;
        ParameterMap paramsByIndexId;  // "p0", "p1", ... for every parameter
        ParameterMap paramsByPluginId; // the plug-in's own parameter id
        // The first eight parameters that belong on the rack's controls (ListedParameters.h),
        // each with the id "p" + its real position, so that ids stay the same whatever is left
        // out.
        std::vector<quor::core::ParameterDescriptor> descriptors;
        quor::hosting::MacroPage macroPage; // the applied preset's controls; empty after a load
        // What the instance reports that may show the musician's change of its sound; it
        // listens for as long as the instance lives.
        std::shared_ptr<kavra::rack::host::SoundEvidence> evidence;
        // While the slot's state file is held (holdSound): the watch for a changed sound.
        std::unique_ptr<kavra::rack::host::HeldSound> held;
    };

    static constexpr double kLoadSampleRate = 44100.0;
    static constexpr int kLoadBlockSize = 512;
    static constexpr int kDescribedParameters = 8;
    static constexpr int kUnknownChainLength = std::numeric_limits<int>::max();

    // The host reads and writes plug-in states of at most kMaxStateFileBytes, as the application
    // makes it; a test may give a lower limit, to reach it with a few megabytes.
    JucePluginHost();
    explicit JucePluginHost (std::uint64_t maxStateBytes);
    ~JucePluginHost() override;

    std::uint64_t maxStateBytes() const noexcept { return stateLimit; }

    // Loads the VST3 in `file` into the slot, replacing what it held: the plug-in of the bundle
    // whose id is `uniqueId` (kavra/rack/host/Instantiate.h), or its first when the id is empty.
    // On failure (an id the bundle does not hold, or a text that is no id, included) logs one
    // line with the reason, hands its cause to `outFailure` when given (for the musician's
    // status line), returns false and leaves the slot and the other out-parameters untouched.
    bool loadSlotVst3 (int track, quor::core::SlotSelection slot, const juce::File& file,
                       std::string& outName,
                       std::vector<quor::core::ParameterDescriptor>& outDescriptors,
                       const std::string& uniqueId = {},
                       kavra::rack::host::LoadFailure* outFailure = nullptr);

    bool hasPlugin (int track, quor::core::SlotSelection slot) const;
    std::shared_ptr<juce::AudioPluginInstance> slotInstance (int track,
                                                             quor::core::SlotSelection slot) const;

    // The loaded plug-in's first eight parameters, or the eight placeholders of the slot's kind.
    std::vector<quor::core::ParameterDescriptor> describe (int track,
                                                           quor::core::SlotSelection slot);

    // The rack controller's sink. Values are normalised: anything outside 0..1 is clamped and a
    // value that is not finite is dropped, so a damaged set cannot push a plug-in out of range.
    void setParameterValue (int track, const quor::core::SlotSelection& slot,
                            const std::string& paramId, float value) override;
    // Only a loaded plug-in plays its slot: a slot whose plug-in was not found keeps its values.
    bool playsSlot (int track, const quor::core::SlotSelection& slot) const override
    {
        return hasPlugin (track, slot);
    }

    std::map<std::string, float> currentSlotValues (int track,
                                                    quor::core::SlotSelection slot) const;
    bool isDiscreteParameter (int track, quor::core::SlotSelection slot,
                              const std::string& paramId) const;

    // Writes the plug-in's state blob to `file` through a temporary file beside it, so a failed
    // write leaves an existing file whole. False when nothing is loaded or the write failed;
    // `error` (when given) then holds the system's cause of a failed write. A blob larger than
    // maxStateBytes(), which no load would read back, is not written at all: false, with
    // `error` std::errc::file_too_large and `stateBytes` (when given) the blob's size.
    bool saveSlotState (int track, quor::core::SlotSelection slot, const juce::File& file,
                        std::error_code* error = nullptr, std::uint64_t* stateBytes = nullptr);
    // What became of a state file given to restoreSlotState.
    enum class StateLoad
    {
        restored,
        noPlugin,   // nothing is loaded in the slot
        missing,    // no such file
        notRegular, // a symbolic link, FIFO, socket or device (never opened)
        tooLarge,   // larger than maxStateBytes() (refused before reading)
        unopenable, // there, but the system refused to open it (no permission, an I/O error...)
        unreadable, // a read failed
        damaged     // empty, or a VST3 state that is cut short or not one (the plug-in keeps its
                    // state: a VST3 instance ignores such a blob without a word)
    };
    // Restores a state blob from `relative` inside `folder`, a regular file reached through real
    // folders of `folder`. For `unopenable` and `unreadable`, `cause` (when given) is set to the
    // system's error.
    StateLoad restoreSlotState (int track, quor::core::SlotSelection slot,
                                const std::filesystem::path& folder,
                                const std::filesystem::path& relative,
                                std::error_code* cause = nullptr);
    // The same, true only when restored.
    bool loadSlotState (int track, quor::core::SlotSelection slot,
                        const std::filesystem::path& folder, const std::filesystem::path& relative);
    // The same for the file itself, inside whatever folder holds it.
    bool loadSlotState (int track, quor::core::SlotSelection slot, const juce::File& file);

    // A slot whose state file was not read back into its plug-in keeps that file unwritten
    // (PluginStateIO.h) only while the musician leaves the plug-in's sound alone. holdSound
    // starts watching the plug-in for evidence of the musician's act (kavra/rack/host/
    // HeldSound.h): Kavra's own writes that move a value (knobs, controllers, the morph,
    // presets), another program, and from the plug-in's side only what it reports while its
    // editor is shown or inside a gesture it began; where it reports nothing while its editor
    // is shown, its state bytes changed meanwhile, but not those that also move on their own.
    // Playing never counts: parameters the plug-in maps to MIDI controllers or hides, and
    // anything reported inside its block. soundChangedSinceHeld tells whether there is any
    // evidence. False when the slot holds nothing or holdSound was not called since its plug-in
    // was loaded; a new load into the slot forgets what was held. Holding a slot again starts a
    // new watch; no watch adds or removes a listener of a playing instance.
    void holdSound (int track, quor::core::SlotSelection slot);
    bool soundChangedSinceHeld (int track, quor::core::SlotSelection slot) const;
    // The interface shows or hides the editor of a loaded instance (found by the instance, as
    // effects may move while it is shown).
    void editorShown (const juce::AudioPluginInstance& instance);
    void editorHidden (const juce::AudioPluginInstance& instance);

    // The largest state file that is read, and so the largest state blob that is written: far
    // above any real plug-in's state, which the interface hands over in one piece.
    static constexpr std::uint64_t kMaxStateFileBytes = std::uint64_t{ 256 } * 1024 * 1024;

    void clear();
    void removeVoiceSlot (int track);
    // Both follow Track::moveFx's rules: with the track's chain length they change nothing
    // unless every index lies inside the chain (and, for a move, from != to). Without it they
    // still ignore negative indices.
    void removeFxSlot (int track, int index, int chainLength = kUnknownChainLength);
    void moveFxSlot (int track, int from, int to, int chainLength = kUnknownChainLength);
    std::map<int, Loaded> takeFxInstances (int track);

    // Macro rows (MacroRows.h). The page is kept only while the slot holds an instance; a new
    // load into the slot clears it.
    void setMacroPage (int track, quor::core::SlotSelection slot, quor::hosting::MacroPage page);
    // At most eight descriptors whose defaultValue carries the parameter's current value: the
    // resolvable controls of the macro page, else the first eight parameters; an empty slot gives
    // the placeholders of its kind.
    std::vector<quor::core::ParameterDescriptor> macroRow (int track,
                                                           quor::core::SlotSelection slot);
    // Id to current value for each descriptor of macroRow; empty when nothing is loaded.
    std::map<std::string, float> currentRowValues (int track, quor::core::SlotSelection slot);

    const Loaded* loaded (int track, quor::core::SlotSelection slot) const;

private:
    struct Key
    {
        int track = 0;
        int kind = 0;
        int fxIndex = 0;
        auto operator<=> (const Key&) const = default;
    };

    static Key keyFor (int track, quor::core::SlotSelection slot);
    static Loaded describeInstance (std::unique_ptr<juce::AudioPluginInstance> instance);
    static std::vector<quor::core::ParameterDescriptor> pageRow (const Loaded& l);
    static std::vector<quor::core::ParameterDescriptor> firstParametersRow (const Loaded& l);
    juce::AudioProcessorParameter* findParameter (int track, quor::core::SlotSelection slot,
                                                  const std::string& paramId) const;
    Loaded* loadedWith (const juce::AudioPluginInstance& instance);

    std::uint64_t stateLimit;
    juce::AudioPluginFormatManager formatManager;
    std::map<Key, Loaded> slots;
    quor::core::DummyPluginHost placeholder;

    JUCE_DECLARE_NON_COPYABLE (JucePluginHost)
};
