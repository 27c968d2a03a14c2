#pragma once

// The words of every failure a set or a plug-in load shows the musician, and of the log lines
// that go with them. The host and the set actions report what failed as data (a LoadFailure, a
// StateWriteFailure, a ReloadReport); this unit alone turns that into sentences, so a cause reads
// the same on every road: "Couldn't load <what>: <cause>." and, where the road tells it, what to
// do. Every text that came from disk or from a plug-in goes through logSafe (LogSafe.h), cut
// shorter where a window lists many of them. Plain functions of their arguments: any thread.

#include "PluginStateIO.h"
#include "kavra/rack/host/Instantiate.h"
#include "quor/core/SlotSelection.h"
#include "quor/project/ProjectFile.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <exception>
#include <filesystem>
#include <vector>

namespace kavra::rack::host
{

// The one name of a slot, counted from 1 as the window counts: "track 1, voice",
// "track 2, effect 3".
juce::String slotName (int track, quor::core::SlotSelection slot);

// A name or path from disk as a message shows it: made safe, and cut with an ellipsis past
// `kShownCharacters` so that a list of names stays inside its window.
inline constexpr std::size_t kShownCharacters = 64;
juce::String shownName (const juce::String& text);

// A size in bytes as "256 MB" or "346.7 MB" (tenths rounded up).
juce::String megabytes (std::uint64_t bytes);

// Where a failed load came from, which decides what its text advises.
enum class LoadRoad
{
    file,        // a file the musician picked for itself: no advice
    card,        // a library card's own file (the card, the registry or the path cache)
    locatedCard, // a file picked in the chooser for a card, which names its plug-in
    set          // a slot of a set being opened: its slot and state are kept
};

// "Couldn't load <what>: <cause>." with the advice the road and the cause call for. `what` is the
// name the musician knows the plug-in by (the file's name when empty); `file` is the file the
// load tried, or juce::File() when none was found.
juce::String failedLoadText (const juce::String& what, const juce::File& file,
                             const LoadFailure& why, LoadRoad road);

// "Couldn't load <what>: <the exception's text>." for a load that threw.
juce::String interruptedLoadText (const juce::String& what, const std::exception_ptr& failure);

// A plug-in loaded into a slot whose held file it could not read back (`reason`, as
// notRestoredReason words it): "<name> loaded, but the set's sound was not read back: ...".
juce::String notReadBackText (const juce::String& name, const juce::String& reason);

// The cause alone ("Broken.vst3 is not a VST3 plug-in"); the file is "it" when `what` names it.
juce::String loadCauseText (const juce::String& what, const juce::File& file,
                            const LoadFailure& why);

// The cause alone for a set's slot whose plug-in did not load, as the set's alert words it, for
// a slot known as `what` (its file is "it" when `what` names it): the slot's own line on the
// pages gives the same cause after the slot's own name, or alone for a slot without one.
juce::String unresolvedCause (const plugin_state_io::UnloadedSlot& slot, const juce::String& what);

// A failed save's state files, one sentence for each kind of failure, naming its folder and the
// first few files; `previous` is where the set was, `target` where it was being saved, `limit`
// the largest state a set holds. Ends with "The set on disk was not changed."
juce::String saveFailureText (const std::vector<plugin_state_io::StateWriteFailure>& failures,
                              const std::filesystem::path& previous,
                              const std::filesystem::path& target, std::uint64_t limit);

// A save refused at its end because the new copy lacks state files the set names and `source`
// holds (`linked`: plugin-states there is a symbolic link). Ends as saveFailureText does.
juce::String leftBehindText (const std::vector<plugin_state_io::StateWriteFailure>& lacking,
                             const std::filesystem::path& source, bool linked);

// A save refused at its end because the new copy lacks state files the set names that its folder
// `source` held when the set was opened or last saved, and holds no longer (emptied, replaced or
// moved since). Ends as saveFailureText does.
juce::String lostFromSetText (const std::vector<plugin_state_io::StateWriteFailure>& lacking,
                              const std::filesystem::path& source);

// One line of the log for a state file that could not be written (its slot when known).
juce::String stateWriteLogLine (const plugin_state_io::StateWriteFailure& failure,
                                const std::filesystem::path& previous);

// Why a state file was not restored, in a few words: "it is empty or damaged".
juce::String notRestoredReason (const plugin_state_io::UnrestoredState& state);

// The effects a loaded set keeps without loading them, a line for each track ("track 3 holds
// more than 32 effects: ..."), then a line for each chain element that is no readable effect
// ("track 2, effect 5 is not a readable effect; ..."), as the log writes them.
juce::StringArray keptEffectLines (const quor::project::ProjectFile& set);

// What a set that loaded, but not whole, tells: where the reload stopped when a plug-in threw,
// its keptEffectLines, one line for each slot whose plug-in did not load (the first few, then
// how many more), and the state files not restored. Empty when the set loaded whole.
juce::String setLoadNotes (const quor::project::ProjectFile& set,
                           const plugin_state_io::ReloadReport& reload);

// A held file a save left where it was because its slot's sound changed: "track 1, voice: its
// file <held>, which was not restored, is left as it was, and the changed sound is saved as
// <fresh>". Not "could not be read": a file its plug-in refused was read.
juce::String setAsideLine (const plugin_state_io::SetAsideFile& file);

// What a save that set held files aside tells: "Changed since the set was opened, so saved under
// a new name: " and the first few setAsideLines.
juce::String setAsideNote (const std::vector<plugin_state_io::SetAsideFile>& files);

// Why a save was refused before anything changed: the target lies inside the set `outer` (its
// folder's name), or in `locked`, a folder that is read-only (or on a read-only file system).
// A set reached through a link (`link`, whose links end at `place`) says so: a save writes the
// new set beside `place`, so `locked` may be the folder that lies in.
juce::String setInsideSetText (const juce::String& outer);
juce::String readOnlySetText (const juce::String& locked, bool readOnlyFileSystem,
                              const juce::String& link = {}, const juce::String& place = {});

// Where the symbolic link `link`, the set as the musician knows it, leads when a save cannot go
// there: to `end`, which is not there (a drive not connected, the folder moved or renamed), is no
// folder, or is a folder whose name is no set's; or round in a loop (`end` unused). The save was
// refused whole, nothing written and the link left as it is.
enum class LinkEnd
{
    missing,
    notAFolder,
    notASetFolder,
    loop
};
juce::String linkedSetText (const juce::String& link, const juce::String& end, LinkEnd what);

// Why Save over the open set was refused: another folder stands where it was opened from. For
// a `linked` set, the link `target` now leads to `now`, not to `opened`; otherwise the folder at
// `target` was put in the place of the one the set was read from. Nothing was written.
juce::String notOpenedFolderText (const juce::String& target, const juce::String& now,
                                  const juce::String& opened, bool linked);

// What to do when a save over a set stops at a file of it that may not be read or linked: "Save As
// into another folder keeps your work...".
juce::String unreadableInSetAdvice();

// A failure's text, made safe: an exception's what(), or "unknown error".
juce::String exceptionText (const std::exception_ptr& failure);

} // namespace kavra::rack::host
