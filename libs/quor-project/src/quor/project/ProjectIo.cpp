// Saving and loading set folders, schema migration and project ids.

#include "quor/core/AtomicFile.h"
#include "quor/core/FileError.h"
#include "quor/core/FileInside.h"
#include "quor/core/Identifier.h"
#include "quor/core/JsonText.h"
#include "quor/project/JsonValues.h"
#include "quor/project/ProjectFile.h"

#include <map>
#include <stdexcept>

namespace quor::project
{
using nlohmann::json;
namespace fs = std::filesystem;

namespace
{
const char* const kKnownKeys[] = { "schema_version", "project_id",
                                   "origin",         "paired_quor_project_id",
                                   "name",           "selected_track",
                                   "tracks",         "scenes",
                                   "plock_lanes",    "snapshots" };

bool isKnownKey (const std::string& key)
{
    for (const char* known : kKnownKeys)
        if (key == known)
            return true;
    return false;
}

// The snapshots object; a side that holds only kept entries is written present, so that they
// are never lost.
json snapshotsOf (const ProjectFile& file)
{
    auto snapshots = detail::snapshotsToJson (file.snapshots);
    const auto& kept = file.keptSnapshotEntries;
    for (const auto& [key, entries] : { std::pair{ "a", &kept.a }, std::pair{ "b", &kept.b } })
        if (snapshots[key].is_null() && !entries->empty())
            snapshots[key] = json{ { "params", json::array() } };
    return snapshots;
}

json documentOf (const ProjectFile& file)
{
    const auto& p = file.project;
    json tracks = json::array();
    for (const auto& track : p.rack.tracks())
        tracks.push_back (detail::trackToJson (track));

    json document{ { "name", p.name },
                   { "origin", p.origin },
                   { "paired_quor_project_id", core::jsonTextOrNull (p.pairedProjectId) },
                   { "plock_lanes", json::array() },
                   { "project_id", p.projectId },
                   { "scenes", json::array() },
                   { "schema_version", kCurrentSchemaVersion },
                   { "selected_track", p.rack.selectedTrack() },
                   { "snapshots", snapshotsOf (file) },
                   { "tracks", tracks } };
    return document;
}

std::string compact (const json& value)
{
    return value.dump (-1, ' ', false, json::error_handler_t::strict);
}

// Kept values that follow an array's own elements, by the address of the array in the document
// being written.
using KeptElements = std::map<const json*, const std::vector<json>*>;

// Writes `value` as the JSON library indents it, two spaces per level, its nested lines
// starting at `indent`; the kept elements of an array follow its own, each compact.
void writeIndented (const json& value, int indent, const KeptElements& kept, std::string& out)
{
    const auto found = kept.find (&value);
    const auto* extra = found == kept.end() ? nullptr : found->second;
    const bool isArray = value.is_array();
    if (!(value.is_object() || isArray) || (value.empty() && (extra == nullptr || extra->empty())))
    {
        out += compact (value);
        return;
    }
    const auto inner = std::string (static_cast<std::size_t> (indent + 2), ' ');
    const char* separator = "\n";
    out += isArray ? "[" : "{";
    for (auto it = value.begin(); it != value.end(); ++it)
    {
        out += separator;
        out += inner;
        if (!isArray)
            out += compact (it.key()) + ": ";
        writeIndented (*it, indent + 2, kept, out);
        separator = ",\n";
    }
    if (extra != nullptr)
        for (const auto& element : *extra)
        {
            out += separator;
            out += inner + compact (element);
            separator = ",\n";
        }
    out += "\n" + std::string (static_cast<std::size_t> (indent), ' ') + (isArray ? "]" : "}");
}

// The kept snapshot entries of sides A and B as this save writes them.
struct KeptEntriesText
{
    std::vector<json> a;
    std::vector<json> b;
};

// Each track's "fx" array of the written document, with the file's kept effects of that track,
// and each snapshot side's "params" array with its kept entries.
KeptElements keptElementsOf (const json& document, const ProjectFile& file,
                             const KeptEntriesText& entries)
{
    KeptElements kept;
    for (const auto& track : document.at ("tracks"))
        if (const auto it = file.keptEffects.find (track.at ("index").get<int>());
            it != file.keptEffects.end())
            kept[&track.at ("fx")] = &it->second;
    const auto& snapshots = document.at ("snapshots");
    for (const auto& [key, side] : { std::pair{ "a", &entries.a }, std::pair{ "b", &entries.b } })
        if (!side->empty())
            kept[&snapshots.at (key).at ("params")] = side;
    return kept;
}

// The top-level object as the JSON library would indent it, except that kept values (unknown
// keys, effects past the chain limit, snapshot entries of set-aside effects) are written
// compact: whatever their nesting, they then take no more room than they were read in, where
// indenting them level by level would grow a deep value with the square of its depth.
std::string documentText (const ProjectFile& file)
{
    std::map<std::string, std::string> members; // ordered by key, as the library writes them
    const auto known = documentOf (file);
    const auto& rack = file.project.rack;
    const KeptEntriesText entries{ detail::keptEntriesToJson (file.keptSnapshotEntries.a, rack),
                                   detail::keptEntriesToJson (file.keptSnapshotEntries.b, rack) };
    const auto kept = keptElementsOf (known, file, entries);
    for (const auto& [key, value] : known.items())
        writeIndented (value, 2, kept, members[key]);
    for (const auto& [key, value] : file.unknownKeys)
        members[key] = compact (value);

    std::string text = "{";
    const char* separator = "\n";
    for (const auto& [key, value] : members)
    {
        text += separator;
        text += "  " + compact (json (key)) + ": ";
        text += value;
        separator = ",\n";
    }
    return text + "\n}\n";
}

std::string megabytes (std::uint64_t bytes)
{
    return std::to_string (bytes / (1024 * 1024)) + " MB";
}

// The start of a refusal to save the set in `folder`, naming the file and the set.
std::string cannotWrite (const fs::path& folder)
{
    return "cannot write project.json in " + folder.string() + ": ";
}

// Only a regular file named project.json in the folder itself is read: a link, FIFO or device
// there is no project.json, and one over the size limit is refused before a byte is parsed.
std::string readProjectText (const fs::path& folder)
{
    core::FileRefusal why{};
    std::error_code cause;
    auto text = core::readFileInside (folder, "project.json", kMaxProjectFileBytes, &why, &cause);
    if (why == core::FileRefusal::tooLarge)
        throw std::runtime_error ("project.json in " + folder.string() + " is larger than " +
                                  megabytes (kMaxProjectFileBytes));
    if (why == core::FileRefusal::unopenable || why == core::FileRefusal::unreadable)
        throw std::runtime_error ("project.json in " + folder.string() + " could not be read (" +
                                  core::fileErrorText (cause) + ")");
    if (!text)
        throw std::runtime_error ("no project.json in " + folder.string());
    return std::move (*text);
}

ProjectFile fromDocument (json& document)
{
    using core::jsonOptionalText;
    using core::jsonText;
    ProjectFile file;
    auto& p = file.project;
    p.name = "Untitled set";
    p.origin = "quor-rack";

    p.projectId = jsonText (document, "project_id");
    if (p.projectId.empty())
        p.projectId = generateProjectId();
    p.origin = jsonText (document, "origin", p.origin);
    p.pairedProjectId = jsonOptionalText (document, "paired_quor_project_id");
    p.name = jsonText (document, "name", p.name);

    if (const auto it = document.find ("tracks"); it != document.end() && it->is_array())
        for (auto& element : *it)
            detail::trackFromJson (element, file);

    const auto selected = json_values::int32Member (document, "selected_track", 0);
    if (selected && *selected >= 0 && *selected < core::Rack::kTrackCount)
        p.rack.setSelectedTrack (*selected);

    if (const auto it = document.find ("snapshots"); it != document.end())
        detail::snapshotsFromJson (*it, file);

    for (const auto& [key, value] : document.items())
        if (!isKnownKey (key))
            file.unknownKeys[key] = value;
    return file;
}

std::string versionText (const json& version)
{
    if (version.is_number_integer())
        return version.is_number_unsigned() ? std::to_string (version.get<std::uint64_t>())
                                            : std::to_string (version.get<std::int64_t>());
    return version.dump();
}

// Whether a version read from a file lies above the current one, without narrowing it first.
bool isNewer (const json& version)
{
    if (version.is_number_unsigned())
        return version.get<std::uint64_t>() > static_cast<std::uint64_t> (kCurrentSchemaVersion);
    if (version.is_number_float())
        return !(version.get<double>() < kCurrentSchemaVersion + 1.0);
    return version.get<std::int64_t>() > kCurrentSchemaVersion;
}

bool isOlder (const json& version)
{
    if (version.is_number_unsigned())
        return false;
    if (version.is_number_float())
        return version.get<double>() < 1.0;
    return version.get<std::int64_t>() < 1;
}
} // namespace

namespace detail
{

void migrateToCurrent (json& document)
{
    const json version =
        document.contains ("schema_version") ? document["schema_version"] : json (0);

    if (isOlder (version))
    {
        if (!document.contains ("scenes"))
            document["scenes"] = json::array();
        if (!document.contains ("plock_lanes"))
            document["plock_lanes"] = json::array();
        if (auto it = document.find ("tracks"); it != document.end() && it->is_array())
            for (auto& track : *it)
                if (track.is_object() && !track.contains ("selected_page"))
                    track["selected_page"] = 0;
    }
    else if (isNewer (version))
    {
        throw std::runtime_error ("project schema_version " + versionText (version) +
                                  " is newer than supported (" +
                                  std::to_string (kCurrentSchemaVersion) + ")");
    }
    document["schema_version"] = kCurrentSchemaVersion;
}

std::string projectText (const ProjectFile& file)
{
    return documentText (file);
}

} // namespace detail

void save (const ProjectFile& file, const fs::path& folder)
{
    std::string text;
    try
    {
        text = detail::projectText (file); // throws for text that is not valid UTF-8
    }
    catch (const json::exception&)
    {
        throw std::runtime_error (cannotWrite (folder) +
                                  "the set holds text that is not valid UTF-8");
    }

    if (text.size() > kMaxProjectFileBytes)
        throw std::runtime_error (cannotWrite (folder) + "the set would be larger than " +
                                  megabytes (kMaxProjectFileBytes) +
                                  ", too large to load again; remove some effects or parameters");

    fs::create_directories (folder);
    for (const char* sub : { "plugin-states", "thumbnails", "templates" })
        fs::create_directories (folder / sub);

    std::error_code error;
    if (!core::writeFileAtomically (folder / "project.json", text, core::Durability::Flushed,
                                    &error))
        throw fs::filesystem_error ("cannot write project.json", folder / "project.json", error);
}

ProjectFile load (const fs::path& folder)
{
    auto document = core::parseJsonText (readProjectText (folder));
    if (!document.is_object())
        document.get_ref<const json::object_t&>(); // the library's type error
    detail::migrateToCurrent (document);
    return fromDocument (document);
}

std::vector<std::string> keptStateRefs (const ProjectFile& file)
{
    std::vector<std::string> refs;
    for (const auto& [track, effects] : file.keptEffects)
        for (const auto& effect : effects)
            if (const auto it = effect.is_object() ? effect.find ("state_ref") : effect.end();
                it != effect.end() && it->is_string())
                refs.push_back (it->get<std::string>());
    return refs;
}

std::string generateProjectId()
{
    return core::generateIdentifier();
}

} // namespace quor::project
