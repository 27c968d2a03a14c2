#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// Writes a set folder so that a crash or a kill at any moment leaves either the whole old
// folder or the whole new one at its place, never a mix: the new folder is written beside it
// under a temporary name (starting from a copy of the old one, so files the writer does not
// touch stay; only its own files and folders are copied, and the links where its state files
// belong as the same links, never what a link in it points to), then the two are exchanged in
// one step and the old one is deleted.
//
// Where the file system refuses the one-step exchange (exFAT and FAT drives), the old folder is
// first moved aside to "<folder name>.replaced-<id>", then the complete new one is moved into
// its place, then the old one is deleted. A kill between the two moves leaves no folder at the
// set's place: recoverFolder() puts the old one back.
//
// Stale copies are named "<folder name>.saving-<id>" (a new set not yet in place) and
// "<folder name>.replaced-<id>" (an old set moved aside), with <id> twelve hex digits, for a
// folder name ending in ".quorrack". Nothing else is ever touched by the clean-up.
//
// Message thread (it is the set actions' file work); throws std::runtime_error when the
// temporary folder cannot be made, filled or put in place, and passes on what `write` throws,
// but for a std::filesystem::filesystem_error, which becomes such a message too, and a
// std::runtime_error whose text names the temporary folder, which then names the set. Each message
// names the set folder at `target`, the file inside it where one is known and the system's
// cause ("cannot write plugin-states/x in <folder> (no space left on the drive)"), never the
// temporary folder. In every failure the folder at `target` is left as it was.
//
// A target that is a symbolic link (or a chain of them) to a set folder kept elsewhere stays as
// the musician made it: the save replaces the folder at the end of the links, beside that folder
// (see placeOf), and each message names that folder.
namespace set_folder_writer
{

// The folder a save to `target` replaces, and why it cannot when it cannot.
struct Place
{
    // target itself when it is no link (a new set, or one in its own folder; links on the way to
    // it are fine), else the real folder at the end of its links; juce::File() when refused.
    juce::File folder;
    // Empty, or the musician's words for a link whose end is no folder: missing (a drive not
    // connected, the folder moved), a loop, or a file. Nothing is written then, and the link
    // stays as it is.
    juce::String refusal;

    bool isLinked (const juce::File& target) const { return folder != target; }
};

// Follows target's links, never writing; a target that is no link is its own place.
Place placeOf (const juce::File& target);

// The first of the folder a save replaces (`place`, see placeOf), its plugin-states folder and,
// when the place exists, the folder it lies in (where the new set is written beside it) that
// exists and is read-only, or juce::File() when none is. Read-only means the owner's write bit
// is clear or the process may not write there; the bit is checked on its own because a process
// running as root may write anywhere, and a folder made read-only must not be saved over by
// anyone.
juce::File readOnlyPart (const juce::File& place);

// Whether the file or folder lies on a file system mounted read-only.
bool isOnReadOnlyFileSystem (const juce::File& file);

// Recovers the folder the place lies in first (see recoverFolder), then writes and puts the new
// set in place. Throws the refusal of a place that is refused.
void writeAtomically (const juce::File& target,
                      const std::function<void (const juce::File& staging)>& write);

// Finishes what killed saves left in the folder: an old set moved aside whose place is empty
// goes back to its place; every other stale copy is deleted. Safe to call at any time no save
// runs; the application calls it on its sets folder at start.
void recoverFolder (const juce::File& folder);

} // namespace set_folder_writer
