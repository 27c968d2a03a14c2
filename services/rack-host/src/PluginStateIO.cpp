#include "PluginStateIO.h"

#include "JuceAudioEngine.h"
#include "JucePluginHost.h"
#include "hosting/PluginCodeSources.h"
#include "kavra/rack/host/FailureText.h"
#include "kavra/rack/host/Instantiate.h"
#include "kavra/rack/host/LogSafe.h"
#include "kavra/rack/host/SamePlugin.h"
#include "quor/core/AtomicFile.h"
#include "quor/core/FileError.h"
#include "quor/core/FileInside.h"
#include "quor/core/Rack.h"

#include <cerrno>
#include <optional>
#include <set>
#include <sys/stat.h>

namespace fs = std::filesystem;
using kavra::rack::host::logSafe;
using kavra::rack::host::slotName;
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

// Why a set's folder can no longer be reached (renamed, moved, deleted, its drive removed), or
// no error while it is there.
std::error_code goneCause (const fs::path& folder)
{
    std::error_code error;
    if (fs::is_directory (folder, error))
        return {};
    return error ? error : quor::core::systemError (ENOENT);
}

void logCarryFailure (const StateWriteFailure& failure, const fs::path& previousSetFolder)
{
    juce::Logger::writeToLog (kavra::rack::host::stateWriteLogLine (failure, previousSetFolder));
}

// A loaded slot's state that was not written, logged and added to `failures`: one the system
// would not write (its cause, EIO when it gave none), or one larger than a load reads
// (`stateBytes`, which is then not 0).
void noteWriteFailure (int i, SlotSelection selection, const std::string& stateRef,
                       std::error_code cause, std::uint64_t stateBytes,
                       std::vector<StateWriteFailure>& failures)
{
    if (stateBytes == 0 && !cause)
        cause = quor::core::systemError (EIO);
    failures.push_back (
        { stateRef, cause, StateWriteFailure::Kind::notWritten, stateBytes, i, selection });
    juce::Logger::writeToLog (kavra::rack::host::stateWriteLogLine (failures.back(), {}));
}

// The kind of what stands at a path, by lstat; 0 when nothing does or it cannot be seen.
unsigned kindAt (const fs::path& path)
{
    struct stat status
    {
    };
    return ::lstat (path.c_str(), &status) == 0 ? status.st_mode & S_IFMT : 0u;
}

// A file the process may not read goes into the new set as a hard link, which needs no read
// permission and holds the same bytes: only a regular file of the old set's own plugin-states
// folder.
bool linkUnreadable (const std::string& stateRef, const fs::path& setFolder,
                     const fs::path& previousSetFolder, std::error_code& cause)
{
    if (whatStandsAt (previousSetFolder, stateRef).ownFile() != S_IFREG)
        return false;
    const auto from = statesFolder (previousSetFolder) / stateRef;
    const auto to = statesFolder (setFolder) / stateRef;
    if (::link (from.c_str(), to.c_str()) == 0)
        return true;
    cause = quor::core::systemError (errno);
    return false;
}

// A state file that is a symbolic link in the old set's own plugin-states folder (a real
// folder) goes into the new set as a link with the same target text: read with readlink, never
// followed or opened. A target given from the root names the same file from the new folder; a
// relative one would name another place there, so it is not carried but refused (the save fails
// naming it) rather than silently made to point elsewhere. Nothing when no such link is there.
void carryLink (const std::string& stateRef, const fs::path& setFolder,
                const fs::path& previousSetFolder, std::vector<StateWriteFailure>& failures)
{
    if (whatStandsAt (previousSetFolder, stateRef).ownFile() != S_IFLNK)
        return;
    std::error_code error;
    const auto target = fs::read_symlink (statesFolder (previousSetFolder) / stateRef, error);
    if (error)
        failures.push_back ({ stateRef, error, StateWriteFailure::Kind::notRead });
    else if (target.is_relative())
        failures.push_back ({ stateRef, std::make_error_code (std::errc::not_supported),
                              StateWriteFailure::Kind::relativeLink });
    else
    {
        fs::create_symlink (target, statesFolder (setFolder) / stateRef, error);
        if (!error)
            return;
        failures.push_back ({ stateRef, error, StateWriteFailure::Kind::notWritten });
    }
    logCarryFailure (failures.back(), previousSetFolder);
}

// A file that is not loaded into a plug-in here (its slot's plug-in is missing, or the effect
// lies past the chain limit) can only come from where the set was before. Only a regular file
// of the old set's own plugin-states folder is carried, never what a link there points to, and
// it is copied from the very file that was checked; a link there is carried as a link
// (carryLink). A file missing from that folder is nothing to carry (the set named it without
// holding it); every other file that does not arrive is a failure, the new set would lack it:
// one the old folder holds but that cannot be read, one whose folder is gone, and one that
// cannot be written. What else stands there (a FIFO, a device, a plugin-states folder that is
// a link) is no file of the set's own and is left to the save's final check.
void carryFile (const std::string& stateRef, const fs::path& setFolder,
                const fs::path& previousSetFolder, std::vector<StateWriteFailure>& failures)
{
    using Kind = StateWriteFailure::Kind;
    auto why = quor::core::FileRefusal::none;
    std::error_code cause;
    const auto from = quor::core::openFileInside (
        previousSetFolder, fs::path ("plugin-states") / stateRef, &why, &cause);
    if (from.isOpen())
    {
        bool readFailed = false;
        if (quor::core::copyFileAtomically (from.descriptor(), statesFolder (setFolder) / stateRef,
                                            &cause, &readFailed))
            return;
        failures.push_back ({ stateRef, cause, readFailed ? Kind::notRead : Kind::notWritten });
    }
    else if (const auto gone = goneCause (previousSetFolder))
        failures.push_back ({ stateRef, gone, Kind::folderGone });
    else if (why == quor::core::FileRefusal::unopenable)
    {
        // A file the process may not read still goes into the new set, as a hard link.
        std::error_code notLinked;
        if (cause == std::errc::permission_denied &&
            linkUnreadable (stateRef, setFolder, previousSetFolder, notLinked))
            return;
        failures.push_back ({ stateRef, cause, Kind::notRead });
    }
    else
    {
        if (why == quor::core::FileRefusal::notRegular)
            carryLink (stateRef, setFolder, previousSetFolder, failures);
        return; // missing, or not a file of the set's own: nothing to carry
    }

    logCarryFailure (failures.back(), previousSetFolder);
}

// Whether a state file may be written under this name in the set folder: nothing is there, or
// a regular file. A folder, link or FIFO there stays as it is, and the state goes elsewhere.
bool isFreeForAFile (const fs::path& setFolder, const std::string& stateRef)
{
    const auto kind = whatStandsAt (setFolder, stateRef).file;
    return kind == 0 || kind == S_IFREG;
}

// A held slot whose plug-in the musician has changed lets go of its file: the file stays in the
// folder it is in, as it is, and the slot's sound is written under a fresh name. Logged, and
// told in `setAside` when given.
void setAsideHeld (int i, SlotSelection selection, Slot& slot, std::vector<SetAsideFile>* setAside)
{
    const SetAsideFile file{ i, selection, slot.stateRef, freshName (selection) };
    slot.stateRef = file.fresh;
    slot.stateHeld = false;
    juce::Logger::writeToLog ("Quor Rack: state file set aside for " +
                              kavra::rack::host::setAsideLine (file));
    if (setAside != nullptr)
        setAside->push_back (file);
}

} // namespace

unsigned StateEntry::ownFile() const noexcept
{
    return folder == S_IFDIR ? file : 0u;
}

bool StateEntry::isKept() const noexcept
{
    return file == S_IFREG || file == S_IFLNK;
}

StateEntry whatStandsAt (const fs::path& setFolder, const std::string& stateRef)
{
    const auto states = statesFolder (setFolder);
    return { kindAt (states), kindAt (states / stateRef) };
}

bool isSameSetFolder (const fs::path& previousSetFolder, const fs::path& setFolder)
{
    std::error_code error;
    return fs::equivalent (previousSetFolder, setFolder, error);
}

bool isBareFileName (const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    return name.find_first_of (std::string ("/\\\0", 3)) == std::string::npos;
}

bool namesAPossibleFile (const std::string& stateRef)
{
    return isBareFileName (stateRef) && stateRef.size() <= quor::core::kLongestFileName;
}

std::vector<StateWriteFailure> writeSlotStates (JucePluginHost& host, quor::core::Rack& rack,
                                                const fs::path& setFolder,
                                                const fs::path& previousSetFolder,
                                                const std::vector<std::string>& keptStateRefs,
                                                std::vector<SetAsideFile>* setAside)
{
    const auto states = statesFolder (setFolder);
    fs::create_directories (states);
    const bool carry =
        !previousSetFolder.empty() && !isSameSetFolder (previousSetFolder, setFolder);
    std::vector<StateWriteFailure> failures;

    // Names held by what is not loaded stay theirs: a loaded slot must not overwrite a file
    // that an unresolved slot or a kept effect still refers to. A name longer than a file name
    // may be names no file that can exist: there is nothing to carry.
    std::set<std::string> used;
    const auto keep = [&] (const std::string& stateRef)
    {
        if (!namesAPossibleFile (stateRef) || !used.insert (stateRef).second || !carry)
            return;
        // What the new copy holds under the name came from the folder saved over, not from
        // this set: only what is carried stands there.
        std::error_code ignored;
        fs::remove (states / stateRef, ignored);
        carryFile (stateRef, setFolder, previousSetFolder, failures);
    };
    // What plays in a slot whose file is held is not saved: the file is carried instead. A held
    // slot whose plug-in's sound the musician changed lets go of its file first, decided once
    // here: the pass that writes must not see it held, nor its plug-in change its mind.
    const auto carried = [&] (int i, SlotSelection selection, const Slot& slot)
    { return slot.stateHeld || !host.hasPlugin (i, selection); };
    for (const auto& stateRef : keptStateRefs)
        keep (stateRef);
    std::vector<std::string> setAsideFiles;
    forEachSlot (rack,
                 [&] (int i, SlotSelection selection, Slot& slot)
                 {
                     if (slot.stateHeld && host.soundChangedSinceHeld (i, selection))
                     {
                         setAsideFiles.push_back (slot.stateRef);
                         setAsideHeld (i, selection, slot, setAside);
                     }
                     if (carried (i, selection, slot))
                         keep (slot.stateRef);
                 });
    // No slot writes under a set-aside file's name (one that another slot keeps is carried).
    used.insert (setAsideFiles.begin(), setAsideFiles.end());

    forEachSlot (rack,
                 [&] (int i, SlotSelection selection, Slot& slot)
                 {
                     if (carried (i, selection, slot))
                         return;
                     if (!namesAPossibleFile (slot.stateRef) || used.count (slot.stateRef) > 0 ||
                         !isFreeForAFile (setFolder, slot.stateRef))
                         slot.stateRef = freshName (selection);
                     used.insert (slot.stateRef);
                     std::error_code error;
                     std::uint64_t tooLarge = 0;
                     if (host.saveSlotState (i, selection, sidecar (states, slot.stateRef), &error,
                                             &tooLarge))
                         return;
                     noteWriteFailure (i, selection, slot.stateRef, error, tooLarge, failures);
                 });
    return failures;
}

namespace
{

void logUnresolved (int i, SlotSelection selection, const Slot& slot)
{
    juce::Logger::writeToLog ("Quor Rack: plugin UNRESOLVED for " + slotName (i, selection) + " (" +
                              logSafe (slot.identityPath) + ") " + kEmDash +
                              " slot + state_ref preserved");
}

// The name the set gives the slot, or the file its identity names when it gives none.
std::string setNameOf (const Slot& slot)
{
    if (!slot.name.empty())
        return slot.name;
    return fs::path (slot.identityPath).filename().string();
}

// A unique id that is not text names no plug-in of the bundle. A bundle of one plug-in leaves
// no choice, and that plug-in loads. Of several, the set does not say which one it meant, and
// loading another would hand it this slot's state and let a save write over the file: the slot
// stays unresolved (false, with the cause in `why`). Either is logged.
bool loadsDespiteNonTextUniqueId (int i, SlotSelection selection, const Slot& slot,
                                  const juce::File& file, kavra::rack::host::LoadFailure& why)
{
    if (!slot.identityUniqueId.empty() || slot.identityNonTextUniqueId.empty())
        return true;
    const auto plugIns = kavra::rack::host::vst3TypesIn (file).size();
    if (plugIns > 1)
    {
        juce::Logger::writeToLog ("Quor Rack: unique_id " + logSafe (slot.identityNonTextUniqueId) +
                                  " is not text and names none of the " + juce::String (plugIns) +
                                  " plug-ins in " + logSafe (file.getFullPathName()));
        why.cause = kavra::rack::host::LoadCause::idNotText;
        why.uniqueId = juce::String::fromUTF8 (slot.identityNonTextUniqueId.data(),
                                               (int) slot.identityNonTextUniqueId.size());
        why.plugIns = (int) plugIns;
        return false;
    }
    juce::Logger::writeToLog (
        "Quor Rack: unique_id for " + slotName (i, selection) + " ignored, it is not text (" +
        logSafe (slot.identityNonTextUniqueId) + "): the bundle's only plug-in loads");
    return true;
}

// What stands where a plain state file was looked for: the plugin-states folder on its way, or
// the state file itself.
void whatStandsThere (const fs::path& setFolder, UnrestoredState& state)
{
    const auto entry = whatStandsAt (setFolder, state.stateRef);
    state.why = UnrestoredState::Why::notAPlainFile;
    if (entry.folder != 0 && entry.folder != S_IFDIR)
    {
        state.why = UnrestoredState::Why::statesNotAFolder;
        state.found = entry.folder;
    }
    else if (entry.file != 0 && entry.file != S_IFREG)
        state.found = entry.file;
}

// Why a state file was not restored, as data; nullopt when there is nothing to tell: restored,
// or missing where that is no problem (`missingIsACause` false: it leaves the plug-in at its
// fresh state, as a slot without a file does).
std::optional<UnrestoredState> notRestored (JucePluginHost::StateLoad result, UnrestoredState state,
                                            const fs::path& setFolder, std::uint64_t limit,
                                            bool missingIsACause)
{
    using StateLoad = JucePluginHost::StateLoad;
    using Why = UnrestoredState::Why;
    switch (result)
    {
        case StateLoad::restored:
        case StateLoad::noPlugin:
            return std::nullopt;
        case StateLoad::missing:
            if (!missingIsACause)
                return std::nullopt;
            state.why = goneCause (setFolder) ? Why::folderGone : Why::missing;
            state.setFolder = setFolder.string();
            return state;
        case StateLoad::notRegular:
            whatStandsThere (setFolder, state);
            return state;
        case StateLoad::tooLarge:
            state.why = Why::tooLarge;
            state.limit = limit;
            return state;
        case StateLoad::unopenable:
            state.why = Why::unopenable;
            return state;
        case StateLoad::unreadable:
            state.why = Why::unreadable;
            return state;
        case StateLoad::damaged:
            state.why = Why::damaged;
            return state;
    }
    return std::nullopt;
}

// Restores the file the slot's stateRef names from the set's own plugin-states folder (only a
// regular file there is read): nullopt when it was restored (or is missing, unless
// `missingIsACause`), else why not.
std::optional<UnrestoredState> restoreFile (JucePluginHost& host, int i, SlotSelection selection,
                                            const Slot& slot, const fs::path& setFolder,
                                            bool missingIsACause)
{
    UnrestoredState state{ i, selection, slot.stateRef };
    if (setFolder.empty())
    {
        state.why = UnrestoredState::Why::noSetFolder;
        return state;
    }
    const auto result =
        host.restoreSlotState (i, selection, fs::absolute (setFolder),
                               fs::path ("plugin-states") / slot.stateRef, &state.cause);
    // The host reads no state file larger than the most a set holds.
    return notRestored (result, std::move (state), setFolder, host.maxStateBytes(),
                        missingIsACause);
}

juce::String notRestoredLine (const UnrestoredState& state)
{
    return "Quor Rack: plugin state not restored for " + slotName (state.track, state.slot) + " (" +
           logSafe (state.stateRef) + "): " + kavra::rack::host::notRestoredReason (state);
}

// The slot's file is held: the slot keeps naming it and saves carry it as it is. The sound its
// plug-in plays now, when one is loaded, is remembered, so that a change of it can be told.
void holdFile (JucePluginHost& host, int i, SlotSelection selection, Slot& slot)
{
    slot.stateHeld = isBareFileName (slot.stateRef);
    if (slot.stateHeld)
        host.holdSound (i, selection);
}

// Restores the slot's state file; a problem is logged and added to `problems`. A file that is
// there but cannot be restored is held.
void restoreState (JucePluginHost& host, int i, SlotSelection selection, Slot& slot,
                   const fs::path& setFolder, std::vector<UnrestoredState>& problems)
{
    slot.stateHeld = false;
    if (slot.stateRef.empty())
        return;
    if (!isBareFileName (slot.stateRef))
    {
        juce::Logger::writeToLog ("Quor Rack: ignored state_ref for " + slotName (i, selection) +
                                  " (not a plain file name): " + logSafe (slot.stateRef));
        problems.push_back ({ i, selection, slot.stateRef, UnrestoredState::Why::notAPlainName });
        return;
    }
    const auto problem = restoreFile (host, i, selection, slot, setFolder, false);
    if (!problem)
        return;
    holdFile (host, i, selection, slot);
    juce::Logger::writeToLog (notRestoredLine (*problem) +
                              "; the file stays the slot's and saves keep it as it is, until the "
                              "plug-in's sound is changed or a plug-in or preset is loaded into "
                              "the slot");
    problems.push_back (*problem);
}

// Whether the instance is the plug-in the slot names (kavra/rack/host/SamePlugin.h).
bool isNamedPlugIn (const juce::AudioPluginInstance& instance, const Slot& slot)
{
    const auto description = instance.getPluginDescription();
    return kavra::rack::host::isSamePlugin (
        { slot.identityUniqueId, slot.identityPath, slot.name },
        { kavra::rack::host::uniqueIdText (description).toStdString(),
          description.fileOrIdentifier.toStdString(), description.name.toStdString() });
}

// The file whose code this slot may run, logging when it is not the one the set names. No
// file's path holds a NUL: a JUCE text would end there and name another file, so such a path
// names none.
std::optional<juce::File> locateSlotPlugin (const PluginCodeSources& sources, int i,
                                            SlotSelection selection, const Slot& slot)
{
    if (slot.identityPath.find ('\0') != std::string::npos)
        return std::nullopt;
    const auto path = juce::String::fromUTF8 (slot.identityPath.c_str());
    const auto file = sources.locate ({ path, {}, juce::String::fromUTF8 (slot.name.c_str()) });
    if (!sources.mayLoad (path))
        juce::Logger::writeToLog (
            "Quor Rack: plugin path for " + slotName (i, selection) + " (" + logSafe (path) +
            ") is outside the VST3 folders and was never chosen here" +
            (file ? "; using " + logSafe (file->getFullPathName()) : juce::String()));
    return file;
}

// Loads the slot's plug-in: true, or false with the cause in `why`.
bool loadSlotPlugin (JucePluginHost& host, int i, SlotSelection selection, const Slot& slot,
                     const std::optional<juce::File>& file, kavra::rack::host::LoadFailure& why)
{
    if (!file)
    {
        why.cause = kavra::rack::host::LoadCause::notFound;
        return false;
    }
    std::string name;
    std::vector<quor::core::ParameterDescriptor> descriptors;
    return loadsDespiteNonTextUniqueId (i, selection, slot, *file, why) &&
           host.loadSlotVst3 (i, selection, *file, name, descriptors, slot.identityUniqueId, &why);
}

void reloadSlot (JucePluginHost& host, int i, SlotSelection selection, Slot& slot,
                 const fs::path& setFolder, const PluginCodeSources& sources, ReloadReport& report)
{
    if (slot.identityPath.empty())
        return;

    const auto file = locateSlotPlugin (sources, i, selection, slot);
    kavra::rack::host::LoadFailure why;
    if (!loadSlotPlugin (host, i, selection, slot, file, why))
    {
        logUnresolved (i, selection, slot);
        report.unresolved.push_back (
            { i, selection, setNameOf (slot),
              file ? file->getFullPathName().toStdString() : slot.identityPath, why });
        // Worded for the slot's line, which names the slot by its own name, or by nothing.
        slot.unloadedCause =
            kavra::rack::host::unresolvedCause (report.unresolved.back(),
                                                juce::String::fromUTF8 (slot.name.c_str()))
                .toStdString();
        holdFile (host, i, selection, slot);
        return;
    }
    slot.unloadedCause.clear();

    restoreState (host, i, selection, slot, setFolder, report.unrestored);
    // A fresh plug-in's values are not the set's: a slot whose file is held keeps those it read.
    if (slot.stateHeld)
        return;
    for (const auto& [id, value] : host.currentSlotValues (i, selection))
        slot.parameters[id] = value;
}

// The reload stops at this slot, whose plug-in threw (the exception being handled): its file is
// held, whatever of its state the plug-in took.
StoppedReload stopAt (JucePluginHost& host, int i, SlotSelection selection, Slot& slot)
{
    StoppedReload stopped{ i, selection,
                           kavra::rack::host::exceptionText (std::current_exception()), 0 };
    holdFile (host, i, selection, slot);
    return stopped;
}

// A slot the reload did not reach after it stopped: it holds its file, as one whose plug-in was
// not found does.
void leaveUnloaded (JucePluginHost& host, int i, SlotSelection selection, Slot& slot,
                    StoppedReload& stopped)
{
    if (slot.identityPath.empty())
        return;
    ++stopped.notLoaded;
    holdFile (host, i, selection, slot);
}

// What the graph left out, as the slot it belongs to; a slot whose plug-in threw as it was set up
// to play holds its file, as one that threw as it was loaded does.
UnpreparedSlot leaveOut (JucePluginHost& host, quor::core::Rack& rack,
                         const quor::host::LeftOut& left)
{
    UnpreparedSlot unprepared{ left.track, {}, left.instance == nullptr, left.what };
    forEachSlot (rack,
                 [&] (int i, SlotSelection selection, Slot& slot)
                 {
                     if (left.instance == nullptr || i != left.track ||
                         host.slotInstance (i, selection).get() != left.instance)
                         return;
                     unprepared.slot = selection;
                     holdFile (host, i, selection, slot);
                 });
    return unprepared;
}

void logStopped (const StoppedReload& stopped)
{
    juce::Logger::writeToLog ("Quor Rack: plugin threw for " +
                              slotName (stopped.track, stopped.slot) + " (" + stopped.what +
                              "); the reload stopped there, " + juce::String (stopped.notLoaded) +
                              " slots after it not loaded, their state_refs held");
}

} // namespace

juce::String settleHeldState (JucePluginHost& host, int i, SlotSelection selection, Slot& slot,
                              const fs::path& setFolder, bool keepSound)
{
    if (!slot.stateHeld)
        return {};
    slot.stateHeld = false;
    const auto instance = host.slotInstance (i, selection);
    if (keepSound && instance != nullptr && isNamedPlugIn (*instance, slot))
    {
        // The file was held, so the set names it: one that is not there now (its folder renamed
        // or removed since the set was opened) is no fresh start but a sound not read back.
        const auto problem = restoreFile (host, i, selection, slot, setFolder, true);
        if (!problem)
            return {};
        const auto fresh = freshName (selection);
        juce::Logger::writeToLog (notRestoredLine (*problem) +
                                  "; the file stays in the set's folder, and a save writes the "
                                  "new state as " +
                                  juce::String (fresh));
        slot.stateRef = fresh;
        return kavra::rack::host::notRestoredReason (*problem);
    }
    slot.stateRef = freshName (selection);
    return {};
}

ReloadReport reloadSlots (JucePluginHost& host, JuceAudioEngine& engine, quor::core::Rack& rack,
                          const fs::path& setFolder, const PluginCodeSources& sources)
{
    engine.releaseGraph();
    host.clear();
    ReloadReport report;
    forEachSlot (rack,
                 [&] (int i, SlotSelection selection, Slot& slot)
                 {
                     if (report.stopped)
                     {
                         leaveUnloaded (host, i, selection, slot, *report.stopped);
                         return;
                     }
                     try
                     {
                         reloadSlot (host, i, selection, slot, setFolder, sources, report);
                     }
                     catch (...)
                     {
                         report.stopped = stopAt (host, i, selection, slot);
                     }
                 });
    if (report.stopped)
        logStopped (*report.stopped);
    for (const auto& left : engine.rebuildGraph (host, rack))
        report.unprepared.push_back (leaveOut (host, rack, left));
    engine.panic();
    return report;
}

} // namespace plugin_state_io
