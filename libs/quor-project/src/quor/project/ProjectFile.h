#pragma once

#include "quor/core/Project.h"
#include "quor/core/Snapshots.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace quor::project
{

// Snapshots A and B and the morph position as a set stores them.
struct SnapshotsState
{
    bool hasA = false;
    bool hasB = false;
    std::vector<core::SnapshotEntry> a;
    std::vector<core::SnapshotEntry> b;
    float morph = 0.0f;

    bool operator== (const SnapshotsState&) const = default;
};

// A snapshot entry that names an element of a track's chain which is set aside (see
// ProjectFile::keptEffects). No effect of the rack answers to it, so it is never given to the
// morph, where it would drive whichever effect took the element's index. It is kept as read; a
// save writes it back naming the element where that save puts it: after the track's chain, at
// the chain's length plus keptIndex.
struct KeptSnapshotEntry
{
    int track = 0;
    std::size_t keptIndex = 0; // the element's index in keptEffects[track]
    nlohmann::json entry;      // the entry's object as read

    bool operator== (const KeptSnapshotEntry&) const = default;
};

// The kept entries of snapshots A and B, in the file's order. A save writes them after the
// side's own entries; a side that holds kept entries is written present.
struct KeptSnapshotEntries
{
    std::vector<KeptSnapshotEntry> a;
    std::vector<KeptSnapshotEntry> b;

    bool operator== (const KeptSnapshotEntries&) const = default;
};

// A set as stored in a folder's project.json. Top-level keys the reader does not know are kept
// with their values, so that a later save writes them back unchanged.
struct ProjectFile
{
    core::Project project;
    SnapshotsState snapshots;
    std::map<std::string, nlohmann::json> unknownKeys;
    // For each track index, the elements of the file's "fx" array that are not loaded, each
    // unchanged, in the file's order: those past core::Track::kMaxEffects, and those within it
    // that are no readable effect (see unreadableEffects). They stay past the rack's chain
    // whatever becomes of it: a save writes them back after the track's chain (compact, as
    // unknown keys), so a set never loses them. A later load of a chain left shorter loads the
    // first of them that is a readable effect.
    std::map<int, std::vector<nlohmann::json>> keptEffects;
    // For each track index whose chain held elements within the limit that are no readable
    // effect (not an object, or a member of the wrong type), their positions in the file's chain,
    // counted from 0. They take their place in the limit, are kept in keptEffects as read and
    // never loaded, wherever they stand: a set Kavra saved always loads again.
    std::map<int, std::vector<std::size_t>> unreadableEffects;
    // Snapshot entries and the selection name effects by their index in the file's chain; a
    // load turns those indices into the rack's, which skip the set-aside elements. Entries that
    // name a set-aside element are kept here, apart from `snapshots`, whose sides the
    // application replaces with the controller's before a save.
    KeptSnapshotEntries keptSnapshotEntries;
};

// The "state_ref" texts of the kept effects, in track order: their state files belong to the
// set like those of slots whose plug-in is not loaded.
std::vector<std::string> keptStateRefs (const ProjectFile& file);

constexpr int kCurrentSchemaVersion = 1;

// The largest project.json that is read. Real sets are kilobytes; a file this large is damaged
// or hostile, and parsing it would take many times its size in memory.
constexpr std::uint64_t kMaxProjectFileBytes = 4 * 1024 * 1024;

// Writes the set into `folder` (created with its parents when missing) together with the empty
// sub-folders plugin-states, thumbnails and templates. Kept values (unknown keys, effects past
// the chain limit) are written compact (the rest indented two spaces per level), so a save is
// never much larger than the file read. The whole text is produced first and written to a
// temporary file that replaces project.json only once it is complete, so a failed save leaves
// the old project.json as it was. A text larger than kMaxProjectFileBytes is refused before
// anything is written (std::runtime_error "cannot write project.json in <folder>: the set would
// be larger than 4 MB..."): load would refuse it, so the set would be lost.
// Throws std::filesystem::filesystem_error, with the path and the system's cause, when a folder
// cannot be created or project.json cannot be written ("cannot write project.json"), and
// std::runtime_error("cannot write project.json in <folder>: the set holds text that is not
// valid UTF-8") before anything is written for such text. Message thread.
void save (const ProjectFile& file, const std::filesystem::path& folder);

// Reads a set folder. Throws std::runtime_error("no project.json in " + folder) when the file is
// missing or is not a regular file in the folder itself (a symbolic link, a FIFO or a device is
// never opened), std::runtime_error("project.json in " + folder + " is larger than 4
// MB") for a file over kMaxProjectFileBytes, before any of it is parsed,
// std::runtime_error("project.json in " + folder + " could not be read (<cause>)") for one the
// system will not open or read (no permission, an I/O error), and the newer-schema
// error for a schema above 1. A file that is malformed in
// any other way throws a nlohmann::json::exception: its parse_error for text that is not JSON,
// nests arrays or objects deeper than core::kMaxJsonNesting or holds a number too large for a
// double, and its type_error for a value of the wrong type. Changes nothing outside the
// returned record. Message thread.
ProjectFile load (const std::filesystem::path& folder);

// A new id "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx" from the non-deterministic random device.
std::string generateProjectId();

namespace detail
{
// Upgrades a parsed document to the current schema in place; throws for newer schemas.
void migrateToCurrent (nlohmann::json& document);

// The track's object with its chain; kept effects are added by the writer (projectText).
nlohmann::json trackToJson (const core::Track& track);
// Reads a track element into the rack; the effects past the chain limit, and those within it
// that are no readable effect, are moved from the element to the end of keptEffects[its index]
// (the latter also noted in unreadableEffects). The selection names the effect it named in the
// file; when that one is set aside, the effect after it, else the chain's last, else the voice
// (page 0), as when an effect is removed. The track is one of file.project.rack.
void trackFromJson (nlohmann::json& object, ProjectFile& file);
nlohmann::json snapshotsToJson (const SnapshotsState& snapshots);
// Reads the snapshots into file.snapshots and file.keptSnapshotEntries, once the tracks are
// read: an effect's entry is moved to the effect's index in the rack, or kept when it names a
// set-aside element. An entry naming no element of the file's chain is left as it is.
void snapshotsFromJson (const nlohmann::json& object, ProjectFile& file);
// The kept entries of one side as a save writes them: each names its element at the track's
// chain length (in `rack`) plus its kept index.
std::vector<nlohmann::json> keptEntriesToJson (const std::vector<KeptSnapshotEntry>& entries,
                                               const core::Rack& rack);

// The complete text of project.json for a set.
std::string projectText (const ProjectFile& file);
} // namespace detail

} // namespace quor::project
