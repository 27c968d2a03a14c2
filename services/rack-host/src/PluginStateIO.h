#pragma once

#include "kavra/rack/host/Instantiate.h"
#include "quor/core/Slot.h"
#include "quor/core/SlotSelection.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace quor::core
{
class Rack;
}
class JucePluginHost;
class JuceAudioEngine;
class PluginCodeSources;

// Each loaded plug-in's full state lives as a raw file (the getStateInformation bytes, nothing
// added) in the set folder's plugin-states folder; project.json names it in the slot's stateRef.
// A slot keeps its stateRef once it has one, unless no state can be written under it. A file
// Kavra did not read (the slot's plug-in was not found, or the state could not be restored) is
// held: the slot keeps naming it, saves keep it byte for byte and never write over it, until a
// plug-in or preset is loaded into the slot (Slot::stateHeld, settleHeldState) or the musician
// changes the sound of the plug-in that plays in it. A change is judged by evidence of the
// musician's act, never by state bytes that move on their own as the plug-in plays (meters,
// counters, time stamps): a parameter moved by a knob, the morph, a controller, a preset or the
// plug-in's own editor, the plug-in's report that its non-parameter state changed, another
// program, or editor work that changed its state where it reports nothing
// (JucePluginHost::soundChangedSinceHeld). Until then the held file stays the slot's. The next
// save after a change writes that sound under a fresh name and leaves the held file in the
// set's folder as it is (writeSlotStates). stateRef is
// only ever used as a bare file name inside plugin-states: one that names a path is never
// followed. Message thread only.
namespace plugin_state_io
{

// A held file a save let go of because its slot's sound was changed: it stays in the folder as
// it was, and the slot's changed sound is saved as `fresh`. FailureText.h words it.
struct SetAsideFile
{
    int track = 0; // counted from 0
    quor::core::SlotSelection slot{};
    std::string held;
    std::string fresh;
};

// A state file that a save could not write (or carry over from the set's previous folder). What
// failed, as data: kavra/rack/host/FailureText.h words it.
struct StateWriteFailure
{
    enum class Kind
    {
        notWritten,  // writing it into the new set failed
        notRead,     // the previous folder holds it, but it could not be read there
        folderGone,  // the previous folder is gone (renamed, moved, deleted, its drive removed)
        relativeLink // a symbolic link there whose relative target would name another file
    };

    StateWriteFailure (std::string fileName, std::error_code systemCause,
                       Kind failureKind = Kind::notWritten, std::uint64_t tooLargeBytes = 0,
                       int slotTrack = -1, quor::core::SlotSelection slotSelection = {})
        : file (std::move (fileName))
        , cause (systemCause)
        , kind (failureKind)
        , stateBytes (tooLargeBytes)
        , track (slotTrack)
        , slot (slotSelection)
    {
    }

    std::string file;      // its name in plugin-states
    std::error_code cause; // the system's
    Kind kind = Kind::notWritten;
    // For a state larger than a set holds (JucePluginHost::maxStateBytes(); cause
    // std::errc::file_too_large, nothing written): its size in bytes and its slot (track counted
    // from 0). 0 and -1 otherwise.
    std::uint64_t stateBytes = 0;
    int track = -1;
    quor::core::SlotSelection slot{};
};

// Writes the state file of every loaded slot into setFolder/plugin-states, giving slots a fresh
// "voice-<uuid>.vststate" or "fx-<uuid>.vststate" name when they have none, when theirs is not a
// bare file name, is longer than a file name may be (255 bytes), repeats a name already used in
// this save, or names something there that is not a regular file (a folder, link or FIFO,
// which stays as it is). A slot whose plug-in is not loaded, or whose file is held while its
// plug-in plays the sound it played then, keeps its stateRef, and so does each effect the set
// keeps without loading it (`keptStateRefs`): their files are carried instead of written, and no
// loaded slot takes such a name. A held slot whose plug-in's sound was changed lets go of its
// file: it takes a fresh name and is no longer held, its sound is written, and the held file is
// neither written over nor carried (it stays in the folder it is in; no slot of this save takes
// its name). Each such slot is logged and added to `setAside` (when given); the rack keeps the
// change even when the save then fails (the file is still there), so a caller tells it with the
// save that succeeds. When previousSetFolder is given and is not setFolder (isSameSetFolder),
// those files are copied over from it (one the process may not read as a hard link), so a set
// saved into a new folder keeps them; leave it empty when setFolder already holds them (a copy
// of that set). A symbolic link at such a name
// in the previous folder's own plugin-states is carried as a link to the same target when that
// target is given from the root; one with a relative target is not carried (relativeLink). A
// name longer than a file name may be names nothing to carry. Returns each state file that could
// not be written, read in the previous folder, or carried because that folder is gone, with its
// cause and kind (each also logged), a state larger than a load reads included (written nowhere); a
// file missing from the previous folder, or not a regular file or link of its own, is nothing to
// copy.
// Throws std::filesystem::filesystem_error when plugin-states cannot be created.
std::vector<StateWriteFailure> writeSlotStates (JucePluginHost& host, quor::core::Rack& rack,
                                                const std::filesystem::path& setFolder,
                                                const std::filesystem::path& previousSetFolder = {},
                                                const std::vector<std::string>& keptStateRefs = {},
                                                std::vector<SetAsideFile>* setAside = nullptr);

// A slot whose plug-in was not found or could not be loaded. Its texts are as the set holds
// them; FailureText.h makes them safe where it shows them.
struct UnloadedSlot
{
    int track = 0; // counted from 0
    quor::core::SlotSelection slot{};
    std::string name; // the set's name for the slot, else its identity's file name
    std::string file; // the file located for it, else the path its identity names
    kavra::rack::host::LoadFailure why;
};

// A slot's state file that is there but was not restored.
struct UnrestoredState
{
    enum class Why
    {
        notAPlainName,    // the set names no bare file name
        noSetFolder,      // the set has no folder to read it from
        statesNotAFolder, // plugin-states in the set is not a folder (`found` says what it is)
        notAPlainFile,    // the file is a folder, link, FIFO... (`found`, when known)
        tooLarge,         // larger than `limit`
        unopenable,       // the system would not open it (`cause`)
        unreadable,       // a read failed (`cause`)
        damaged,          // empty, cut short or no state of this plug-in
        missing,          // not in the set's folder, where the slot's held file was
        folderGone        // the set's folder (`setFolder`) is gone
    };

    int track = 0;
    quor::core::SlotSelection slot{};
    std::string stateRef;
    Why why = Why::damaged;
    std::error_code cause;
    unsigned found = 0;      // the st_mode of what stands there; 0 when unknown
    std::uint64_t limit = 0; // tooLarge: the largest state file read
    std::string setFolder;   // folderGone: the folder that was the set's
};

// A reload that stopped part way: the plug-in of this slot threw while it was loaded or its
// state restored, and no slot after it was loaded.
struct StoppedReload
{
    int track = 0; // counted from 0
    quor::core::SlotSelection slot{};
    juce::String what;         // what the plug-in threw, made safe (FailureText.h)
    std::size_t notLoaded = 0; // the slots after it that name a plug-in
};

// What the graph left out once every slot was loaded: a slot whose plug-in threw as it was set up
// to play (it is not heard, a voice's track is silent, and its file is held), or a whole track
// whose plug-ins threw as the graph read them (`wholeTrack`; its slots are as loaded).
struct UnpreparedSlot
{
    int track = 0; // counted from 0
    quor::core::SlotSelection slot{};
    bool wholeTrack = false;
    juce::String what; // what the plug-in threw, made safe (FailureText.h)
};

struct ReloadReport
{
    std::vector<UnloadedSlot> unresolved;
    std::vector<UnrestoredState> unrestored;
    std::optional<StoppedReload> stopped;
    std::vector<UnpreparedSlot> unprepared;
};

// Rebuilds every plug-in of the rack from the slots' identities and state files: publishes a
// silent graph, drops every instance, loads each slot's plug-in and state, refreshes the slot's
// remembered values of its described parameters, publishes the new graph and sends panic.
// A slot's identity path is only a hint: the code loaded is the file `sources` locates for it
// (the path itself only when it lies in a VST3 folder or was chosen by the musician, else the
// registry's plug-in of the slot's name or bundle name). Of a bundle that holds several plug-ins
// the one with the identity's unique id loads (the first when the slot names none); a bundle
// without that id leaves the slot unresolved. The slot keeps its identity either way.
// A plug-in that cannot be located or loaded is logged as UNRESOLVED, its slot is left exactly
// as it was and its file held, and it is reported in `unresolved`. A state file that is there
// but cannot be restored (too large, a link or FIFO, empty, cut short, or one the system will
// not open: no permission, an I/O error...) leaves its plug-in at its fresh state; the slot
// keeps its stateRef and its parameters as the set holds them, its file is held, and the host
// remembers the fresh plug-in's sound (JucePluginHost::holdSound). Each is
// logged with its slot and reason, and reported in `unrestored`. Only a missing state file is no
// problem: the plug-in starts fresh, as one saved without a state. A unique id that is not text
// names no plug-in (logged): a bundle of one plug-in loads it, one of several leaves the slot
// unresolved, since another plug-in would be handed this slot's state. Every text from the set
// that reaches the log is made safe for it (kavra/rack/host/LogSafe.h); the report keeps what
// failed as data, for kavra/rack/host/FailureText.h to word.
// A plug-in that throws while it is loaded or its state restored stops the reload at its slot
// (logged, reported in `stopped`). The slots before it stay as the reload left them: those
// restored whole are not held. That slot keeps its plug-in when one was loaded and, like every
// later slot that names a plug-in (none of them loaded), holds its file, so no save writes over
// a file that was not restored. The graph of what loaded is published and panic sent all the
// same: those slots play. A plug-in that throws as the graph sets it up to play is left out of
// it (reported in `unprepared`, its file held); the others play.
ReloadReport reloadSlots (JucePluginHost& host, JuceAudioEngine& engine, quor::core::Rack& rack,
                          const std::filesystem::path& setFolder, const PluginCodeSources& sources);

// What stands at plugin-states and at plugin-states/<stateRef> in a set folder, each by lstat:
// its kind (S_IFDIR, S_IFREG, S_IFLNK...), or 0 when nothing stands there or it cannot be seen.
// Nothing is opened, and the state file's entry is never followed; a plugin-states that is a link
// is passed through to find `file`. A caller that takes only the set's own files (never through
// a linked plugin-states) reads ownFile().
struct StateEntry
{
    unsigned folder = 0;
    unsigned file = 0;

    unsigned ownFile() const noexcept;
    // A state file the set keeps: a plain file, or a symbolic link kept as it is.
    bool isKept() const noexcept;
};
StateEntry whatStandsAt (const std::filesystem::path& setFolder, const std::string& stateRef);

// Whether a save into `setFolder` goes over the set whose files are in `previousSetFolder`: the
// same folder, however either path reaches it (a link on the way, another spelling). Such a save
// carries nothing, since the copy of the folder it writes already holds the set's files.
bool isSameSetFolder (const std::filesystem::path& previousSetFolder,
                      const std::filesystem::path& setFolder);

// True for a non-empty name with no directory part that is neither "." nor "..".
bool isBareFileName (const std::string& name);

// True for a bare file name no longer than a file name may be (255 bytes): one a state file can
// have, and that is written under its own name (its temporary file beside it fits too,
// AtomicFile.h). Names Kavra makes hold 45 bytes at most; a longer one, hand-edited, names no
// file that can exist.
bool namesAPossibleFile (const std::string& stateRef);

// A plug-in or preset the musician chose has just been loaded into the slot at (track,
// selection): its instance is in the host, `slot` is still what the slot held before. A slot
// whose file is held lets go of it here. When `keepSound` is true (a plug-in, not a preset) and
// the new plug-in is the one the slot names (kavra/rack/host/SamePlugin.h), the file is restored
// into it from setFolder as loading the set would have, and only when it really was restored
// does the slot keep naming it. Otherwise the slot forgets the name: the next save writes the
// new state under a fresh one, and the old file stays in the folder as it is. Returns why the
// file of the slot's own plug-in was not read back, for the musician (also logged): "it is empty
// or damaged", "it could not be opened (permission denied)", "the set's folder <path> is gone
// (renamed, moved or deleted)", "it is not in the set's folder"...; empty when it was restored,
// when another plug-in or a preset came, and for a slot whose file is not held (left alone).
juce::String settleHeldState (JucePluginHost& host, int track, quor::core::SlotSelection selection,
                              quor::core::Slot& slot, const std::filesystem::path& setFolder,
                              bool keepSound);

} // namespace plugin_state_io
