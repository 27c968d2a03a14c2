#include "PluginStateIO.h"

#include "JuceAudioEngine.h"
#include "JucePluginHost.h"
#include "hosting/PluginCodeSources.h"
#include "quor/core/FileInside.h"
#include "quor/core/Rack.h"

#include <set>

namespace fs = std::filesystem;
using quor::core::Slot;
using quor::core::SlotKind;
using quor::core::SlotSelection;

namespace plugin_state_io
{
namespace
{

const juce::String kEmDash = juce::String::fromUTF8 ("\xe2\x80\x94");

fs::path statesFolder (const fs::path& setFolder)
{
    return setFolder / "plugin-states";
}

juce::File sidecar (const fs::path& folder, const std::string& stateRef)
{
    return juce::File (fs::absolute (folder / stateRef).string());
}

std::string slotWord (SlotSelection slot)
{
    return slot.kind == SlotKind::Voice ? "voice" : "fx" + std::to_string (slot.fxIndex);
}

std::string freshName (SlotSelection slot)
{
    const auto prefix = slot.kind == SlotKind::Voice ? "voice-" : "fx-";
    return prefix + juce::Uuid().toString().toStdString() + ".vststate";
}

// Calls fn (track, selection, slot) for every existing slot, voice first, then the chain.
template <typename Fn>
void forEachSlot (quor::core::Rack& rack, Fn&& fn)
{
    for (int i = 0; i < quor::core::Rack::kTrackCount; ++i)
    {
        auto& track = rack.track (i);
        if (track.voice.has_value())
            fn (i, SlotSelection{ SlotKind::Voice, 0 }, *track.voice);
        for (size_t j = 0; j < track.fx.size(); ++j)
            fn (i, SlotSelection{ SlotKind::Fx, (int) j }, track.fx[j]);
    }
}

bool sameFolder (const fs::path& a, const fs::path& b)
{
    std::error_code error;
    return fs::equivalent (a, b, error);
}

// A slot whose plug-in is not loaded: its file can only come from where the set was before.
void carryUnloaded (const Slot& slot, const fs::path& setFolder, const fs::path& previousSetFolder)
{
    if (previousSetFolder.empty() || sameFolder (previousSetFolder, setFolder))
        return;
    // Only a regular file of the old set's own plugin-states folder is carried: never what a
    // link there points to.
    const auto relative = fs::path ("plugin-states") / slot.stateRef;
    if (!quor::core::isRegularFileInside (previousSetFolder, relative))
        return;
    std::error_code error;
    fs::copy_file (previousSetFolder / relative, statesFolder (setFolder) / slot.stateRef,
                   fs::copy_options::overwrite_existing, error);
}

} // namespace

bool isBareFileName (const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    return name.find_first_of (std::string ("/\\\0", 3)) == std::string::npos;
}

int writeSlotStates (JucePluginHost& host, quor::core::Rack& rack, const fs::path& setFolder,
                     const fs::path& previousSetFolder)
{
    fs::create_directories (statesFolder (setFolder));

    // Names held by slots without a loaded plug-in stay theirs: a loaded slot must not
    // overwrite a file that an unresolved slot still refers to.
    std::set<std::string> used;
    forEachSlot (rack,
                 [&] (int i, SlotSelection selection, Slot& slot)
                 {
                     if (!host.hasPlugin (i, selection) && isBareFileName (slot.stateRef))
                     {
                         used.insert (slot.stateRef);
                         carryUnloaded (slot, setFolder, previousSetFolder);
                     }
                 });

    int failures = 0;
    forEachSlot (rack,
                 [&] (int i, SlotSelection selection, Slot& slot)
                 {
                     if (!host.hasPlugin (i, selection))
                         return;
                     if (!isBareFileName (slot.stateRef) || used.count (slot.stateRef) > 0)
                         slot.stateRef = freshName (selection);
                     used.insert (slot.stateRef);
                     if (!host.saveSlotState (i, selection,
                                              sidecar (statesFolder (setFolder), slot.stateRef)))
                     {
                         ++failures;
                         juce::Logger::writeToLog (
                             "Quor Rack: failed to write plugin state for track " +
                             juce::String (i) + " " + slotWord (selection));
                     }
                 });
    return failures;
}

namespace
{

void logUnresolved (int i, SlotSelection selection, const Slot& slot)
{
    juce::Logger::writeToLog ("Quor Rack: plugin UNRESOLVED for track " + juce::String (i) + " " +
                              slotWord (selection) + " (" + juce::String (slot.identityPath) +
                              ") " + kEmDash + " slot + state_ref preserved");
}

void restoreState (JucePluginHost& host, int i, SlotSelection selection, const Slot& slot,
                   const fs::path& setFolder)
{
    if (slot.stateRef.empty())
        return;
    if (!isBareFileName (slot.stateRef))
    {
        juce::Logger::writeToLog ("Quor Rack: ignored state_ref for track " + juce::String (i) +
                                  " " + slotWord (selection) +
                                  " (not a plain file name): " + juce::String (slot.stateRef));
        return;
    }
    // A state file that is not a regular file of the set's own plugin-states folder is
    // skipped like a missing one.
    host.loadSlotState (i, selection, fs::absolute (setFolder),
                        fs::path ("plugin-states") / slot.stateRef);
}

// The file whose code this slot may run, logging when it is not the one the set names.
std::optional<juce::File> locateSlotPlugin (const PluginCodeSources& sources, int i,
                                            SlotSelection selection, const Slot& slot)
{
    const auto path = juce::String::fromUTF8 (slot.identityPath.c_str());
    const auto file = sources.locate ({ path, {}, juce::String::fromUTF8 (slot.name.c_str()) });
    if (!sources.mayLoad (path))
        juce::Logger::writeToLog ("Quor Rack: plugin path for track " + juce::String (i) + " " +
                                  slotWord (selection) + " (" + path +
                                  ") is outside the VST3 folders and was never chosen here" +
                                  (file ? "; using " + file->getFullPathName() : juce::String()));
    return file;
}

void reloadSlot (JucePluginHost& host, int i, SlotSelection selection, Slot& slot,
                 const fs::path& setFolder, const PluginCodeSources& sources)
{
    if (slot.identityPath.empty())
        return;

    std::string name;
    std::vector<quor::core::ParameterDescriptor> descriptors;
    const auto file = locateSlotPlugin (sources, i, selection, slot);
    if (!file || !host.loadSlotVst3 (i, selection, *file, name, descriptors, slot.identityUniqueId))
    {
        logUnresolved (i, selection, slot);
        return;
    }

    restoreState (host, i, selection, slot, setFolder);
    for (const auto& [id, value] : host.currentSlotValues (i, selection))
        slot.parameters[id] = value;
}

} // namespace

void reloadSlots (JucePluginHost& host, JuceAudioEngine& engine, quor::core::Rack& rack,
                  const fs::path& setFolder, const PluginCodeSources& sources)
{
    engine.releaseGraph();
    host.clear();
    forEachSlot (rack, [&] (int i, SlotSelection selection, Slot& slot)
                 { reloadSlot (host, i, selection, slot, setFolder, sources); });
    engine.rebuildGraph (host, rack);
    engine.panic();
}

} // namespace plugin_state_io
