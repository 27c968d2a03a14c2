/*
 * Turns what failed in loading, reloading and saving a set into sentences for the musician and
 * lines for the log. Failures arrive as data (a LoadFailure, a reload's ReloadReport, a save's
 * StateWriteFailure list), and each public function picks its words by the failure's cause or
 * kind, passing texts taken from a set or the system through logSafe or shownName before they are
 * shown. Long lists are cut to their first few items plus a count, so a set with hundreds of
 * failures still gives a message one can read. setLoadNotes gathers a reload's notes in a fixed
 * order, and saveFailureText groups a save's failures by kind, one sentence for each kind.
 */
#include "kavra/rack/host/FailureText.h"

#include "kavra/rack/host/LogSafe.h"
#include "quor/core/FileError.h"
#include "quor/core/Track.h"

#include <algorithm>
#include <iterator>
#include <sys/stat.h>

namespace kavra::rack::host
{
namespace
{
using plugin_state_io::StateWriteFailure;
using plugin_state_io::UnrestoredState;
using FailureKind = StateWriteFailure::Kind;
using StateFailures = std::vector<StateWriteFailure>;

// The std::string form of logSafe, used wherever a file name or path from a set or from
// std::filesystem is quoted.
juce::String safe (const std::string& text)
{
    return logSafe (text);
}

// The system's error in words, as quor::core::fileErrorText gives it for the code.
juce::String causeOf (const std::error_code& cause)
{
    return juce::String (quor::core::fileErrorText (cause));
}

juce::String capitalised (const juce::String& line)
{
    // Upper-cases only the first character, so a slotName can open a sentence: "track 1, voice"
    // becomes "Track 1, voice". An empty line stays empty, since both substrings are empty.
    return line.substring (0, 1).toUpperCase() + line.substring (1);
}

// The first `shown` items, then "and N more", joined by "; ": a set with hundreds of failures
// gets a message one can read.
juce::String listed (const juce::StringArray& items, int shown)
{
    // Example: seven items with shown 3 give "a; b; c; and 4 more"; three or fewer items are
    // joined whole, with no count.
    juce::StringArray list;
    for (int i = 0; i < items.size() && i < shown; ++i)
        list.add (items[i]);
    if (items.size() > shown)
        list.add ("and " + juce::String (items.size() - shown) + " more");
    return list.joinIntoString ("; ");
}

//==============================================================================
// What to do about a failed load, or nothing.
juce::String adviceFor (const juce::String& what, const juce::File& file, const LoadFailure& why,
                        LoadRoad road)
{
    using C = LoadCause;
    // A plug-in file that changed on disk gets this advice on every road and ahead of the card
    // checks, since loading again in the same process keeps the old code.
    if (why.changedOnDisk)
        return shownName (file.getFileName()) +
               " changed on disk since Kavra loaded it, and the old code stays in use: restart "
               "Kavra to load the new one.";
    // The card roads follow: advice about the library only when the load came from a library card,
    // about choosing a file only when the musician had already located one. Every other case
    // returns empty, which callers take as nothing to append.
    if (road == LoadRoad::card && why.cause == C::notFound)
        return "Refresh Library, or hold Alt as you load it to locate the plug-in.";
    if (road == LoadRoad::card && (why.cause == C::notAVst3 || why.cause == C::noSuchPlugin))
        return "The library no longer matches the installed plug-in: Refresh Library.";
    if (road == LoadRoad::locatedCard && why.cause == C::noSuchPlugin)
        return "Choose the file that holds " + what + ".";
    return {};
}

//==============================================================================
juce::String countOfStates (std::size_t count)
{
    // Example: 1 gives "1 plug-in state"; 0, 2 or more give the plural.
    return juce::String (count) + (count == 1 ? " plug-in state" : " plug-in states");
}

// One state file of a failed save: its name (with the system's cause when `withCause`), or, for
// a state larger than a set holds, its slot and size.
juce::String stateFileText (const StateWriteFailure& failure, bool withCause, std::uint64_t limit)
{
    // A non-zero size marks a state too large for a set; it is told by its slot and size, since
    // nothing was written under its file name. This is the only place `limit` is used.
    if (failure.stateBytes > 0)
        return slotName (failure.track, failure.slot) + ": its plug-in's state is " +
               megabytes (failure.stateBytes) + ", larger than the " + megabytes (limit) +
               " a set can hold";
    // Other failures name the file inside plugin-states; the cause is left out where the sentence
    // around it already says why, as for a gone folder or a relative link.
    return "plugin-states/" + safe (failure.file) +
           (withCause ? " (" + causeOf (failure.cause) + ")" : juce::String());
}

StateFailures ofKind (const StateFailures& failures, FailureKind kind)
{
    // copy_if keeps the failures' order, so the names shown first are the first failures reported.
    StateFailures found;
    std::copy_if (failures.begin(), failures.end(), std::back_inserter (found),
                  [kind] (const auto& failure) { return failure.kind == kind; });
    return found;
}

// The files of the failures of one kind, the first few of them by name, then how many more.
juce::String filesOf (const StateFailures& failures, bool withCause, std::uint64_t limit)
{
    // Only three are named: five failures give three names and "and 2 more".
    juce::StringArray files;
    for (const auto& failure : failures)
        files.add (stateFileText (failure, withCause, limit));
    return listed (files, 3);
}

//==============================================================================
// What a file-system entry is, in words: "a file", "a folder", "a symbolic link"...
juce::String kindOf (unsigned mode)
{
    // Checked in this order with the <sys/stat.h> macros; the last line takes whatever mode none
    // of the checks above match.
    if (S_ISREG (mode))
        return "a file";
    if (S_ISDIR (mode))
        return "a folder";
    if (S_ISLNK (mode))
        return "a symbolic link";
    if (S_ISFIFO (mode))
        return "a FIFO";
    if (S_ISSOCK (mode))
        return "a socket";
    return "a device";
}

// The file the set road tried for the slot, or juce::File() when it names none.
juce::File fileOf (const plugin_state_io::UnloadedSlot& slot)
{
    // An empty path names no file, and one holding a NUL byte is not taken either, since c_str()
    // would cut it at that byte and name another file.
    return slot.file.empty() || slot.file.find ('\0') != std::string::npos
               ? juce::File()
               : juce::File (juce::String::fromUTF8 (slot.file.c_str()));
}

juce::String unresolvedLine (const plugin_state_io::UnloadedSlot& slot)
{
    const auto file = fileOf (slot);
    // One line per unresolved slot: its name as the set holds it, where the slot is, and the
    // cause. Advice is appended only for a file changed on disk, and adviceFor gets no name
    // because that case never quotes one.
    return "Couldn't load " + shownName (juce::String::fromUTF8 (slot.name.c_str())) + " (" +
           slotName (slot.track, slot.slot) +
           "): " + unresolvedCause (slot, juce::String::fromUTF8 (slot.name.c_str())) + "." +
           (slot.why.changedOnDisk ? " " + adviceFor ({}, file, slot.why, LoadRoad::set)
                                   : juce::String());
}

juce::String unresolvedNotes (const std::vector<plugin_state_io::UnloadedSlot>& unresolved)
{
    // Slots past the fifth become one count: eight slots give five lines and "And 3 more.", then
    // the closing sentence, which is always added and chosen by the total count.
    constexpr std::size_t kShown = 5;
    juce::StringArray lines;
    for (std::size_t i = 0; i < unresolved.size() && i < kShown; ++i)
        lines.add (unresolvedLine (unresolved[i]));
    if (unresolved.size() > kShown)
        lines.add ("And " + juce::String (unresolved.size() - kShown) + " more.");
    lines.add (unresolved.size() == 1 ? "Its slot and state are kept for a later save."
                                      : "Their slots and states are kept for a later save.");
    return lines.joinIntoString ("\n");
}

juce::String unrestoredNote (const std::vector<UnrestoredState>& unrestored)
{
    juce::StringArray items;
    for (const auto& state : unrestored)
        items.add (slotName (state.track, state.slot) + ": " + notRestoredReason (state));
    // Up to five slots are named, joined by "; " and ended with a full stop; the lead sentence is
    // singular only for exactly one unrestored state.
    const auto list = listed (items, 5) + ".";
    if (unrestored.size() == 1)
        return "Plug-in state not restored (the plug-in starts fresh; its file stays in the set "
               "as it is; once you change this plug-in, a save writes its sound to a new file): " +
               list;
    return "Plug-in states not restored (the plug-ins start fresh; their files stay in the set as "
           "they are; once you change one of these plug-ins, a save writes its sound to a new "
           "file): " +
           list;
}

// A reload that stopped at a slot whose plug-in threw.
juce::String stoppedNote (const plugin_state_io::StoppedReload& stopped)
{
    // notLoaded chooses one of three wordings: no slot after the stopped one, one slot, or
    // several. `what` is joined as it is, since StoppedReload holds it already made safe.
    const auto after = stopped.notLoaded;
    const auto start = capitalised (slotName (stopped.track, stopped.slot)) +
                       ": its plug-in failed as it was loaded (" + stopped.what +
                       "), and loading stopped there";
    // Every wording ends with this clause, so the note tells the musician that Save will ask where
    // to save.
    const auto save = ", and Save asks where to save the set.";
    if (after == 0)
        return start + ". Its state file stays in the set as it is" + save;
    if (after == 1)
        return start +
               ": the slot after it was not loaded. Its state file and that slot's stay "
               "in the set as they are" +
               save;
    return start + ": the " + juce::String (after) +
           " slots after it were not loaded. Its state file and theirs stay in the set as they "
           "are" +
           save;
}

} // namespace

juce::String slotName (int track, quor::core::SlotSelection slot)
{
    // Tracks and effects are counted from 0 in the data and from 1 in words: track 0 with fxIndex
    // 2 reads "track 1, effect 3", a voice slot "track 1, voice".
    return "track " + juce::String (track + 1) + ", " +
           (slot.kind == quor::core::SlotKind::Voice ? juce::String ("voice")
                                                     : "effect " + juce::String (slot.fxIndex + 1));
}

juce::String shownName (const juce::String& text)
{
    // Cut to kShownCharacters by quor::core::shownText, going through UTF-8 both ways so non-ASCII
    // names come back as they were.
    return juce::String::fromUTF8 (
        quor::core::shownText (text.toStdString(), kShownCharacters).c_str());
}

juce::String megabytes (std::uint64_t bytes)
{
    constexpr std::uint64_t kMegabyte = 1024 * 1024;
    // A whole number of mebibytes shows no decimal: 4194304 bytes read "4 MB".
    if (bytes % kMegabyte == 0)
        return juce::String ((juce::uint64) (bytes / kMegabyte)) + " MB";
    // Tenths rounded up: a size past a limit never reads as the limit itself.
    const auto tenths = (bytes * 10 + kMegabyte - 1) / kMegabyte;
    // Example: 4 MB plus one byte is 4194305 bytes, tenths (41943050 + 1048575) / 1048576 = 41, so
    // "4.1 MB" and never "4 MB"; exactly 1.5 MB (1572864 bytes) gives tenths 15, "1.5 MB".
    return juce::String ((juce::uint64) (tenths / 10)) + "." + juce::String ((int) (tenths % 10)) +
           " MB";
}

juce::String loadCauseText (const juce::String& what, const juce::File& file,
                            const LoadFailure& why)
{
    using C = LoadCause;
    const auto fileName = file.getFileName();
    // How the file is named: "its plug-in" when there is no file name, "it" when the file name is
    // the very name already shown, else the file name cut for showing.
    const auto theFile = fileName.isEmpty() ? juce::String ("its plug-in")
                         : fileName == what ? juce::String ("it")
                                            : shownName (fileName);
    // The plug-in's own name, when the failure carries one, is used for the causes about the
    // plug-in instead of its file.
    const auto plugin = shownName (why.plugin.isNotEmpty() ? why.plugin : what);
    switch (why.cause)
    {
        case C::notFound:
            return theFile + " was not found";
        case C::notAVst3:
            return theFile + " is not a VST3 plug-in";
        case C::brokenCode:
            // The possessive follows theFile: "its code" for "it", otherwise "<name>'s code"; the
            // code loader's reason is made safe before it is quoted.
            return (theFile == "it" ? juce::String ("its") : theFile + "'s") +
                   " code could not be loaded (" + logSafe (why.reason) + ")";
        case C::noSuchPlugin:
            return theFile + " holds no plug-in with the id " + shownName (why.uniqueId);
        case C::idNotText:
            // The bundle is referred to as "it" when its file name is the name already shown, so
            // the sentence does not repeat it.
            return "its unique id " + shownName (why.uniqueId) +
                   " is not text, so it names none of the " + juce::String (why.plugIns) +
                   " plug-ins in " +
                   (fileName == what ? juce::String ("it") : shownName (fileName));
        case C::failedToStart:
            return plugin + " would not start" +
                   (why.reason.isNotEmpty() ? " (" + logSafe (why.reason) + ")" : juce::String());
        case C::refusedLayout:
            // Of the input and output channel counts the larger is quoted against the two channels
            // a track's chain has.
            return plugin + " needs " + juce::String (juce::jmax (why.inputs, why.outputs)) +
                   " channels and a track's chain has two";
        case C::noPlace:
            // noPlace carries its finished wording in `reason`, used as it is.
            return why.reason;
        case C::none:
            break;
    }
    // Reached for none and for any value the switch does not name.
    return "it did not load";
}

juce::String unresolvedCause (const plugin_state_io::UnloadedSlot& slot, const juce::String& what)
{
    return loadCauseText (what, fileOf (slot), slot.why);
}

juce::String failedLoadText (const juce::String& named, const juce::File& file,
                             const LoadFailure& why, LoadRoad road)
{
    // With no name given the file's name stands for the plug-in; adviceFor gets the name already
    // cut for showing, since it quotes it in its sentence.
    const auto what = named.isNotEmpty() ? named : file.getFileName();
    const auto advice = adviceFor (shownName (what), file, why, road);
    return "Couldn't load " + shownName (what) + ": " + loadCauseText (what, file, why) + "." +
           (advice.isNotEmpty() ? " " + advice : juce::String());
}

juce::String interruptedLoadText (const juce::String& what, const std::exception_ptr& failure)
{
    // The exception's text comes from exceptionText, already cut and made safe.
    return "Couldn't load " + shownName (what) + ": " + exceptionText (failure) + ".";
}

juce::String notReadBackText (const juce::String& name, const juce::String& reason)
{
    // `reason` is joined as it is, so a caller passes words already fit to show.
    return shownName (name) + " loaded, but the set's sound was not read back: " + reason +
           ". Its file stays in the set's folder as it is.";
}

juce::String saveFailureText (const StateFailures& failures, const std::filesystem::path& previous,
                              const std::filesystem::path& target, std::uint64_t limit)
{
    // Both folders are made safe once, since several sentences below quote them.
    const auto old = safe (previous.string());
    const auto into = safe (target.string());
    juce::StringArray sentences;
    // One sentence per kind in this fixed order: a gone folder, unread files, relative links,
    // unwritten files. A kind with no failures adds nothing; when the target is the previous
    // folder the "into" part is left out.
    if (const auto gone = ofKind (failures, FailureKind::folderGone); !gone.empty())
        sentences.add ("The set's folder " + old +
                       " is gone (renamed, moved or its drive removed), so " +
                       countOfStates (gone.size()) + " it held could not be carried" +
                       (target == previous ? juce::String() : " into " + into) + ": " +
                       filesOf (gone, false, limit) +
                       ". Open the set where it is now, or put its folder back, and save again.");
    if (const auto unread = ofKind (failures, FailureKind::notRead); !unread.empty())
        sentences.add (countOfStates (unread.size()) + " could not be read in " + old + ": " +
                       filesOf (unread, true, limit) + ".");
    if (const auto links = ofKind (failures, FailureKind::relativeLink); !links.empty())
        sentences.add (countOfStates (links.size()) + " in " + old +
                       (links.size() == 1 ? " is a symbolic link" : " are symbolic links") +
                       " to a relative place, which would name another file from " + into + ": " +
                       filesOf (links, false, limit) +
                       ". Save the set over itself, or give the link a target from the root.");
    if (const auto unwritten = ofKind (failures, FailureKind::notWritten); !unwritten.empty())
        sentences.add (countOfStates (unwritten.size()) + " could not be written in " + into +
                       ": " + filesOf (unwritten, true, limit) + ".");
    // Always added, even for an empty list of failures.
    sentences.add ("The set on disk was not changed.");
    return sentences.joinIntoString (" ");
}

juce::String leftBehindText (const StateFailures& lacking, const std::filesystem::path& source,
                             bool linked)
{
    // The limit is 0 because these files are told by name; only a failure with a non-zero size
    // would read it. The link sentence is added only when `linked` says plugin-states there is a
    // symbolic link.
    return "The set names " + countOfStates (lacking.size()) + " that " + safe (source.string()) +
           " holds but the save would leave behind: " + filesOf (lacking, false, 0) + "." +
           (linked ? " plugin-states there is a symbolic link, which a save neither copies nor "
                     "writes through: make it a folder of the set's own."
                   : juce::String()) +
           " The set on disk was not changed.";
}

juce::String lostFromSetText (const StateFailures& lacking, const std::filesystem::path& source)
{
    // Same shape as leftBehindText, for files the source folder held when the set was opened or
    // last saved and holds no longer.
    return "The set names " + countOfStates (lacking.size()) + " that " + safe (source.string()) +
           " held when the set was opened or last saved, and holds no longer (the folder was "
           "emptied, replaced or moved since): " +
           filesOf (lacking, false, 0) +
           ". A save without them would lose their sound: put the set's folder back and save "
           "again. The set on disk was not changed.";
}

juce::String stateWriteLogLine (const StateWriteFailure& failure,
                                const std::filesystem::path& previous)
{
    // The file and cause parts are built once for the branches that quote them; the first two
    // branches are a loaded slot's own write, the switch is for files carried for plug-ins not
    // loaded here.
    const auto file = " (" + safe (failure.file) + ")";
    const auto cause = ": " + causeOf (failure.cause);
    // A too-large state is checked first: it has a track too, and would otherwise read as a write
    // failure with a cause.
    if (failure.stateBytes > 0)
        return "Quor Rack: plugin state for " + slotName (failure.track, failure.slot) +
               " not written" + file + ": it is " + megabytes (failure.stateBytes) +
               ", more than a set holds";
    // A track of 0 or more marks a loaded slot's own write; carried files keep the constructor's
    // default of -1.
    if (failure.track >= 0)
        return "Quor Rack: failed to write plugin state for " +
               slotName (failure.track, failure.slot) + file + cause;
    const auto place = safe (previous.string());
    switch (failure.kind)
    {
        case FailureKind::folderGone:
            return "Quor Rack: the set's folder " + place +
                   " is gone: cannot carry the plugin state of a plug-in not loaded here" + file +
                   cause;
        case FailureKind::notRead:
            return "Quor Rack: failed to read the plugin state of a plug-in not loaded here in " +
                   place + file + cause;
        case FailureKind::relativeLink:
            return "Quor Rack: not carried from " + place +
                   ": the plugin state of a plug-in not loaded here is a symbolic link whose "
                   "relative target would name another file" +
                   file + cause;
        // For a carried file, notWritten means the copy into the new set failed, worded after the
        // switch.
        case FailureKind::notWritten:
            break;
    }
    return "Quor Rack: failed to copy the plugin state of a plug-in not loaded here" + file + cause;
}

juce::String notRestoredReason (const UnrestoredState& state)
{
    using Why = UnrestoredState::Why;
    switch (state.why)
    {
        case Why::notAPlainName:
            return "its state file name is not a plain file name";
        case Why::noSetFolder:
            return "the set has no folder to read it from";
        case Why::missing:
            return "it is not in the set's folder";
        case Why::folderGone:
            return "the set's folder " + safe (state.setFolder) +
                   " is gone (renamed, moved or deleted)";
        case Why::statesNotAFolder:
            return "plugin-states in the set is " + kindOf (state.found) + ", not a folder";
        case Why::notAPlainFile:
            // `found` is 0 when the kind could not be learned, and the sentence then names no
            // kind.
            return state.found != 0 ? "it is " + kindOf (state.found) + ", not a plain file"
                                    : juce::String ("it is not a plain file");
        case Why::tooLarge:
            return "it is larger than " + megabytes (state.limit);
        case Why::unopenable:
            return "it could not be opened (" + causeOf (state.cause) + ")";
        case Why::unreadable:
            return "it could not be read (" + causeOf (state.cause) + ")";
        case Why::damaged:
            break;
    }
    // damaged, and any value the switch does not name, read as empty or damaged.
    return "it is empty or damaged";
}

juce::StringArray keptEffectLines (const quor::project::ProjectFile& set)
{
    juce::StringArray lines;
    const auto limit = juce::String (quor::core::Track::kMaxEffects);
    for (const auto& [track, kept] : set.keptEffects)
    {
        // The kept elements within the limit are the unreadable ones, told below.
        const auto unreadable = set.unreadableEffects.find (track);
        // Example: a track keeping 5 chain elements of which 2 are unreadable has 3 effects past
        // the limit; a track whose kept elements are all unreadable gets no line here, only the
        // per-element lines below.
        const auto unread = unreadable != set.unreadableEffects.end() ? unreadable->second.size()
                                                                      : std::size_t{ 0 };
        if (kept.size() > unread)
            lines.add ("track " + juce::String (track + 1) + " holds more than " + limit +
                       " effects: " + juce::String (kept.size() - unread) + " after the first " +
                       limit + " are kept in the set but not loaded");
    }
    // Chain elements that are no effect the set can load, one line each.
    for (const auto& [track, positions] : set.unreadableEffects)
        for (const auto position : positions)
            lines.add (slotName (track, { quor::core::SlotKind::Fx, (int) position }) +
                       " is not a readable effect; it is kept in the set as it is but not loaded");
    return lines;
}

// A plug-in the graph left out because it threw as it was set up to play, or a track whose
// plug-ins threw as the graph read them.
juce::String unpreparedNote (const plugin_state_io::UnpreparedSlot& left)
{
    // A whole track gets one sentence naming only the track; a single slot's sentence differs for
    // a voice, whose loss silences its track, and for an effect, which only drops out of the
    // chain.
    if (left.wholeTrack)
        return "Track " + juce::String (left.track + 1) +
               " is silent: its plug-ins failed as the " + "rack was set up to play (" + left.what +
               "). The other tracks play.";
    return capitalised (slotName (left.track, left.slot)) +
           ": its plug-in failed as it was set up to play (" + left.what + "), so it is left out " +
           (left.slot.kind == quor::core::SlotKind::Voice ? "and its track is silent"
                                                          : "of its track") +
           ". Its state file stays in the set as it is; the other slots play.";
}

juce::String setLoadNotes (const quor::project::ProjectFile& set,
                           const plugin_state_io::ReloadReport& reload)
{
    juce::StringArray notes;
    // Notes go in this order, one per line: a stopped reload, slots left out of the graph, effects
    // kept but not loaded, unresolved plug-ins, unrestored states. A report with nothing in it and
    // a set with no kept effects give an empty string.
    if (reload.stopped)
        notes.add (stoppedNote (*reload.stopped));
    for (const auto& left : reload.unprepared)
        notes.add (unpreparedNote (left));
    for (const auto& line : keptEffectLines (set))
        notes.add (capitalised (line) + ".");
    if (!reload.unresolved.empty())
        notes.add (unresolvedNotes (reload.unresolved));
    if (!reload.unrestored.empty())
        notes.add (unrestoredNote (reload.unrestored));
    return notes.joinIntoString ("\n");
}

juce::String setAsideLine (const plugin_state_io::SetAsideFile& file)
{
    // The held name and the fresh one are quoted through safe, since both are names from the set.
    return slotName (file.track, file.slot) + ": its file " + safe (file.held) +
           ", which was not restored, is left as it was, and the changed sound is saved as " +
           safe (file.fresh);
}

juce::String setAsideNote (const std::vector<plugin_state_io::SetAsideFile>& files)
{
    juce::StringArray lines;
    for (const auto& file : files)
        lines.add (setAsideLine (file));
    // Five files are named at most, then a count of the rest.
    return "Changed since the set was opened, so saved under a new name: " + listed (lines, 5) +
           ".";
}

juce::String setInsideSetText (const juce::String& outer)
{
    return "A set can't be saved inside another set (" + logSafe (outer) +
           "). Choose a folder outside it.";
}

juce::String readOnlySetText (const juce::String& locked, bool readOnlyFileSystem,
                              const juce::String& link, const juce::String& place)
{
    // The link clause is added only when the locked folder was reached through a link, telling
    // where the new set is written.
    const auto through = link.isEmpty()
                             ? juce::String()
                             : " (" + logSafe (link) + " is a link to " + logSafe (place) +
                                   ", and a save writes the new set beside that folder)";
    return logSafe (locked) +
           (readOnlyFileSystem ? " is on a read-only file system" : " is read-only") +
           ", so the set was not saved over" + through +
           ". Save it under another name, or make the folder writable.";
}

juce::String linkedSetText (const juce::String& link, const juce::String& end, LinkEnd what)
{
    // Each case shares this clause, then adds its own advice.
    const auto kept = ", so the set was not saved: nothing was written and the link is as it was.";
    switch (what)
    {
        case LinkEnd::missing:
            return logSafe (link) + " is a link to " + logSafe (end) +
                   ", which is not there (its drive not connected, or the folder moved or "
                   "renamed)" +
                   kept +
                   " Connect the drive or put the folder back and save again, or save the set "
                   "under another name.";
        case LinkEnd::notAFolder:
            return logSafe (link) + " is a link to " + logSafe (end) + ", which is not a folder" +
                   kept + " Save the set under another name.";
        case LinkEnd::notASetFolder:
            return logSafe (link) + " is a link to " + logSafe (end) +
                   ", whose name does not end in .quorrack as a set folder's does" + kept +
                   " Rename that folder and its link, or save the set under another name.";
        case LinkEnd::loop:
            break;
    }
    // loop falls through to here, as does any value the switch does not name.
    return logSafe (link) + " is a link that leads round in a loop of links" + kept +
           " Point it at the set's folder, or save the set under another name.";
}

juce::String notOpenedFolderText (const juce::String& target, const juce::String& now,
                                  const juce::String& opened, bool linked)
{
    const auto keep = ", so the set was not saved: nothing was written, and that folder is as it "
                      "was. Save As keeps your work under another name.";
    // `linked` chooses between a link that now leads elsewhere, naming both folders, and another
    // folder put in the target's place.
    if (linked)
        return logSafe (target) + " now leads to " + logSafe (now) + ", not to " +
               logSafe (opened) + ", the folder the set was opened from" + keep;
    return logSafe (target) +
           " is not the folder the set was opened from: another folder was put "
           "in its place" +
           keep;
}

juce::String unreadableInSetAdvice()
{
    return "A save over the set keeps every file of its folder, and you may not read this one "
           "(another user's file, say). Save As into another folder keeps your work; the set "
           "here stays as it was.";
}

juce::String exceptionText (const std::exception_ptr& failure)
{
    // The most of a failure's text that the log and the window show: it may quote the file.
    constexpr std::size_t kReasonCharacters = 1000;
    try
    {
        // Rethrowing is how the stored exception's type is learned: a std::exception gives its
        // what() cut to kReasonCharacters and made safe, anything else "unknown error".
        std::rethrow_exception (failure);
    }
    catch (const std::exception& e)
    {
        return logSafe (std::string (e.what()), kReasonCharacters);
    }
    catch (...)
    {
        return "unknown error";
    }
}

} // namespace kavra::rack::host
