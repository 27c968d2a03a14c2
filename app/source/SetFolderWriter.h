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
namespace set_folder_writer
{

// The first of target and its plugin-states folder that exists and is read-only, or
// juce::File() when neither is. Read-only means the owner's write bit is clear or the process
// may not write there; the bit is checked on its own because a process running as root may
// write anywhere, and a folder made read-only must not be saved over by anyone.
juce::File readOnlyPart (const juce::File& target);

// Whether the file or folder lies on a file system mounted read-only.
bool isOnReadOnlyFileSystem (const juce::File& file);

// Recovers target's folder first (see recoverFolder), then writes and puts the new set in place.
void writeAtomically (const juce::File& target,
                      const std::function<void (const juce::File& staging)>& write);

// Finishes what killed saves left in the folder: an old set moved aside whose place is empty
// goes back to its place; every other stale copy is deleted. Safe to call at any time no save
// runs; the application calls it on its sets folder at start.
void recoverFolder (const juce::File& folder);

} // namespace set_folder_writer
