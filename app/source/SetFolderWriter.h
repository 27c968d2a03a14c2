#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>
#include <sys/types.h>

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
// set's place: recoverFolder() and recoverSetAt() put the old one back.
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
// (see placeOf), and each message names that folder. A killed save there is finished where the
// link leads, as in the sets folder (recoverSetAt).
namespace set_folder_writer
{

// Which folder a path names, whatever path reaches it: a folder moved or renamed keeps it, one
// put in another's place has another.
struct FolderIdentity
{
    dev_t device = 0;
    ino_t inode = 0;

    bool operator== (const FolderIdentity&) const = default;
};

// The identity of the folder at the end of the path's links; nullopt when no folder is there.
std::optional<FolderIdentity> identityOf (const juce::File& folder);

// The folder an open set was read from or last saved to: Save writes over that folder only.
struct OpenedFolder
{
    juce::File folder; // its path then, at the end of any links
    FolderIdentity identity;
};

// The opened folder at `folder` (the set's path as the musician knows it, links and all), or
// nullopt when no folder is there.
std::optional<OpenedFolder> openedFolderAt (const juce::File& folder);

// Where a save to `target` goes, and why it may not go there.
struct Place
{
    // target itself when it is no link (a new set, or one in its own folder; links on the way to
    // it are fine), else the real folder at the end of its links; juce::File() when refused.
    juce::File folder;
    // Empty, or the musician's words for why nothing may be written there: a link whose end is
    // no folder (missing: a drive not connected, the folder moved; a loop; a file) or no set's;
    // a place inside another set; a read-only folder or file system; or, for Save over the open
    // set, a folder there that is not the one the set was opened from. Nothing is written then,
    // and the links stay as they are.
    juce::String refusal;

    bool isLinked (const juce::File& target) const { return folder != target; }
};

// Follows target's links and answers whether a save may replace the folder there, never writing.
// `openedFrom` is given by Save over the open set: a folder that stands at the place now and is
// not that one (the link re-pointed at another set, the folder replaced by another) is refused,
// naming both; nothing standing there is no refusal (the save makes the folder again).
Place placeOf (const juce::File& target, const std::optional<OpenedFolder>& openedFrom = {});

// Recovers the folder the place lies in first (see recoverFolder), then writes the new set and
// puts it at place.folder. The place must not be refused.
void writeAtomically (const Place& place,
                      const std::function<void (const juce::File& staging)>& write);

// Finishes what killed saves left in the folder: an old set moved aside whose place is empty
// goes back to its place; every other stale copy is deleted. The same is done where each set
// folder in it that is a link leads (recoverSetAt). Safe to call at any time no save runs; the
// application calls it on its sets folder at start.
void recoverFolder (const juce::File& folder);

// The same for the one set at `target`, following its links to the folder they lead to: an old
// copy of that set moved aside while nothing stands at its place goes back, its other stale
// copies are deleted, nothing else is touched. Opening and saving a set call it first, so a set
// whose save was killed between its two moves opens whole, also through a link.
void recoverSetAt (const juce::File& target);

} // namespace set_folder_writer
