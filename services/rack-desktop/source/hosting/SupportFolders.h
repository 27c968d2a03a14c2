#pragma once

#include <juce_core/juce_core.h>

// Where the application keeps its own files and where the user's sets live.
//
// The application-support folder holds plugin-paths.json, midi-routing.json and the content
// library folder "Library". On Linux it is JUCE's userApplicationDataDirectory (~/.config,
// following HOME) + "Kavra"; on macOS it is ~/Library/Application Support/Kavra. Earlier versions
// used the sibling folder "Kavra Rack"; its entries are moved over once per run. Nothing here
// creates the folders otherwise: the configuration stores, the refresh tool and the set choosers
// create what they need.

namespace quor::app
{

// The application-support folder. The first call in the process moves the older sibling
// folder's entries in (see moveOldSupportEntries); later calls only compute the path. Safe to
// call from any thread; the application calls it on the message thread.
juce::File supportDir();

// The same folder without the move of older entries: for the refresh tool, which must never
// rearrange the application's folders behind its back. Safe from any thread.
juce::File supportDirWithoutMove();

// The older sibling folder "Kavra Rack" next to the application-support folder.
juce::File oldSupportDir();

// Moves every entry of oldDir (files and folders, hidden ones included, not recursive) whose
// name does not yet exist in newDir into newDir; an entry whose name exists there stays where
// it is. newDir is created first. oldDir is deleted when it is left empty. Does nothing when
// oldDir is not a folder. supportDir() calls this once per process.
void moveOldSupportEntries (const juce::File& oldDir, const juce::File& newDir);

// The text of a file in these folders or the library, decoded as juce::File::loadFileAsString
// decodes it (UTF-8, or UTF-16 after a byte-order mark), read through quor::core's one
// regular-file reader: a FIFO, device or folder at the name reads as empty, without a wait. A
// link to a regular file is followed (dotfile managers keep configuration files elsewhere).
// Safe from any thread.
juce::String readRegularFileText (const juce::File& file);

// The folder of saved sets: JUCE's userMusicDirectory / "Kavra Rack" / "Sets" (on Linux
// ~/Music unless ~/.config/user-dirs.dirs names another music folder). Not created here.
juce::File userSetsDir();

} // namespace quor::app
