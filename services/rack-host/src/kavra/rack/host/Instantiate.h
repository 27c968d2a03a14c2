#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace kavra::rack::host
{

// Why a VST3 did not load into a slot. The host finds the cause; FailureText.h words it for the
// musician (and says what to do where the road the load came by tells it).
enum class LoadCause
{
    none,
    notFound,      // nothing is there: no file at the path, or none located for it
    notAVst3,      // the file holds no VST3 plug-in this machine can load
    brokenCode,    // the bundle's code file is there, but the system would not load it
    noSuchPlugin,  // the bundle holds no plug-in with the id asked for (or the id is no id)
    idNotText,     // a set's unique id is not text, and the bundle holds several plug-ins
    failedToStart, // the bundle named the plug-in, but creating it failed
    refusedLayout, // it still needs more than two channels after being asked for stereo
    noPlace,       // the caller had no slot for it (its `reason` says why)
};

// The texts here are kept as they came (from a file, a set, a plug-in): whoever shows them makes
// them safe (LogSafe.h).
struct LoadFailure
{
    LoadCause cause = LoadCause::none;
    juce::String plugin;   // the plug-in's name, once the bundle has named it
    juce::String uniqueId; // noSuchPlugin, idNotText: the id asked for, as asked
    int inputs = 0;        // refusedLayout: the main input and output channels it still needs
    int outputs = 0;
    int plugIns = 0; // idNotText: how many plug-ins the bundle holds
    // failedToStart: the plug-in format's text; brokenCode: the system's; noPlace: the caller's
    juce::String reason;
    // The bundle's code file changed on disk since this process first loaded it: the old code
    // stays in memory (a module in use cannot be unloaded), so only a restart loads the new.
    bool changedOnDisk = false;
};

// The outcome of loading one VST3: an instance on success, otherwise the cause in `failure` and
// the log's line for it in `error`.
struct InstantiateResult
{
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::String error;
    LoadFailure failure;
    juce::String name;
    juce::String uniqueId; // the loaded plug-in's, in the form of uniqueIdText
};

// Arranges a new (not yet prepared) instance's buses for a stereo chain: only the main output,
// forced to stereo; the main input as the plug-in set it; extra inputs (side-chains) enabled
// while the chain is wide enough (GraphConfig::kMaxChainChannels), since the chain gives them
// silence. Returns why the plug-in cannot join a stereo chain, or an empty text.
// Message thread only.
juce::String arrangeStereoBuses (juce::AudioPluginInstance& instance, const juce::String& name);

// One plug-in of a VST3 bundle, which may hold many (a collection, or a plug-in with and
// without its editor): its own name and the id that tells it from the others.
struct Vst3Type
{
    juce::String name;
    juce::String uniqueId; // in the form of uniqueIdText
};

// The text by which the library's registry, its cards, presets and sets name one plug-in of a
// bundle: JUCE's 32-bit unique id of the plug-in's class, in lower-case hexadecimal without
// leading zeros. Any thread.
juce::String uniqueIdText (const juce::PluginDescription& description);

// Every plug-in in the bundle, in the order the bundle lists them; empty when the file holds
// none. Loads the bundle's module to read its list, and notes the code file's modification time
// and size the first time it does (see changedSinceLoaded). Message thread only.
std::vector<Vst3Type> vst3TypesIn (const juce::File& file);

// True when the bundle's code file differs (modification time or size) from what it was when
// this process first loaded it: the process still runs the old code. Message thread only.
bool changedSinceLoaded (const juce::File& file);

// The 32-bit id a text names: one to eight hexadecimal digits, in either case (uniqueIdText's
// form; stored copies may have been upper-cased or padded with zeros), and nothing else. Any
// other text, a sign, a space or a NUL anywhere in it included, names no plug-in. Any thread.
std::optional<std::uint32_t> parseUniqueId (std::string_view text);

// Loads one VST3 type of `file`, with its buses arranged as arrangeStereoBuses does, and
// prepares it at the given rate and block size: the type whose id is `uniqueId` (see
// parseUniqueId), or the bundle's first type when the id is empty. An id that no type of the
// bundle has, or a text that is no id, is an error, never another plug-in. A plug-in that still
// needs more than two main input or output channels is destroyed and refused: the rack's chains
// are stereo. The texts of the error that come from outside (the path, the id) are made safe for
// the log (LogSafe.h); the failure keeps them as they came. Message thread only.
InstantiateResult instantiateStereoVst3 (juce::AudioPluginFormatManager& formats,
                                         const juce::File& file, double sampleRate, int blockSize,
                                         std::string_view uniqueId = {});

} // namespace kavra::rack::host
