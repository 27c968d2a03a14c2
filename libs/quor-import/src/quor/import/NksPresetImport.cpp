/*
 * Turns NKS file bytes into a library preset. importNksBytes requires the NISI chunk and maps its
 * metadata through mapNisi; an optional PLID chunk then sets the plug-in identity. The WithState
 * variants also store an optional PCHK plug-in state as a content-named file under the library
 * root and repoint the preset's load at it. The decoded chunks and a summary of the state are kept
 * under extras raw_source. The file variants read the whole file first and give the preset a new
 * id only on success; the byte variants leave the id to the caller.
 */
#include "quor/import/NksPresetImport.h"

#include "quor/asset/ContentHash.h"
#include "quor/import/NksReader.h"
#include "quor/preset/LibraryText.h"

#include <cstdio>
#include <ctime>
#include <string_view>
#include <vector>

namespace quor::import
{
namespace fs = std::filesystem;
using nlohmann::json;

namespace
{
// The writer used when the caller passes none: the core atomic writer, called without a durability
// argument, unlike the batch writer's deferred one.
bool writeStateFlushed (const fs::path& target, std::string_view bytes)
{
    return quor::core::writeFileAtomically (target, bytes);
}

// strOf returns a reference, so a missing or non-text key needs an empty string that outlives the
// call.
const std::string kEmpty;

const std::string& strOf (const MsgValue& map, const std::string& key)
{
    const auto* value = map.find (key);
    return value != nullptr && value->isText() ? value->text : kEmpty;
}

const MsgValue* arrayOf (const MsgValue& map, const std::string& key)
{
    const auto* value = map.find (key);
    return value != nullptr && value->isArray() ? value : nullptr;
}

std::string textAt (const MsgValue& array, size_t index)
{
    return index < array.array.size() && array.array[index].isText() ? array.array[index].text
                                                                     : std::string{};
}

// The low 32 bits as eight upper-case hex digits, zero-padded: 0x1A2B gives "00001A2B", and any
// higher bits are dropped.
std::string hex32 (uint64_t value)
{
    char text[9];
    std::snprintf (text, sizeof (text), "%08X", static_cast<unsigned> (value & 0xFFFFFFFFu));
    return text;
}

// The four bytes of the low 32 bits, most significant first, when all are printable ASCII.
std::string vst2Ascii (uint64_t value)
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8)
    {
        const auto byte = static_cast<unsigned char> ((value >> shift) & 0xFF);
        // One unprintable byte rejects all four: 0x41424344 gives "ABCD", but 0x00414243 gives ""
        // because its top byte is zero.
        if (byte < 0x20 || byte > 0x7E)
            return {};
        text += static_cast<char> (byte);
    }
    return text;
}

void mapBankchain (const MsgValue& nisi, quor::preset::PresetMetadata& metadata)
{
    const auto* chain = arrayOf (nisi, "bankchain");
    if (chain == nullptr)
        return;
    const auto size = chain->array.size();
    // The chain is read by position as product, bank and pack; a non-text element gives an empty
    // field, and elements past the third are ignored.
    if (size > 0)
        metadata.product = textAt (*chain, 0);
    if (size > 1)
        metadata.bank = textAt (*chain, 1);
    if (size > 2)
        metadata.pack = textAt (*chain, 2);
}

void mapTypesAndModes (const MsgValue& nisi, quor::preset::PresetMetadata& metadata)
{
    // Each type is an array holding a category and an optional subcategory. An entry with one
    // element gets an empty subcategory, and entries that are empty or not arrays are dropped.
    if (const auto* types = arrayOf (nisi, "types"))
        for (const auto& type : types->array)
            if (type.isArray() && !type.array.empty())
                metadata.categories.push_back ({ textAt (type, 0), textAt (type, 1) });

    // The first category listed becomes the preset's primary category and subcategory.
    if (!metadata.categories.empty())
    {
        metadata.category = metadata.categories.front().category;
        metadata.subcategory = metadata.categories.front().subcategory;
    }

    if (const auto* modes = arrayOf (nisi, "modes"))
        for (const auto& mode : modes->array)
            if (mode.isText() && !mode.text.empty())
                metadata.character.push_back (mode.text);
}

int64_t vstMagicOf (const MsgValue& plid)
{
    const auto* magic = plid.find ("VST.magic");
    // Zero stands for no VST2 id, both when the key is absent and when its value is not an
    // integer.
    return magic != nullptr && magic->isInteger() ? magic->integer : 0;
}

void applyPlid (const MsgValue& plid, quor::preset::PresetFile& preset)
{
    auto& identity = preset.definition.identity;
    const auto magic = vstMagicOf (plid);
    const auto* uid = plid.find ("VST3.uid");

    // A four-part VST3 uid wins over the VST2 magic. Its parts become 32 hex digits, with a
    // non-integer part counting as zero, so parts 1, 2, 3, 4 give
    // "00000001000000020000000300000004". With neither id present, the format stays as mapNisi
    // left it.
    if (uid != nullptr && uid->isArray() && uid->array.size() == 4)
    {
        identity.format = "vst3";
        identity.uniqueId.clear();
        for (const auto& part : uid->array)
            identity.uniqueId +=
                hex32 (part.isInteger() ? static_cast<uint64_t> (part.integer) : 0);
    }
    else if (magic != 0)
    {
        identity.format = "vst2";
        const auto ascii = vst2Ascii (static_cast<uint64_t> (magic));
        // A magic whose bytes are not all printable falls back to "0x" and its hex, such as
        // "0x00414243".
        identity.uniqueId = ascii.empty() ? "0x" + hex32 (static_cast<uint64_t> (magic)) : ascii;
    }

    // The PLID vendor and product overwrite the NISI ones only when present and non-empty.
    if (const auto& vendor = strOf (plid, "pluginVendor"); !vendor.empty())
        identity.vendor = vendor;
    if (const auto& name = strOf (plid, "pluginName"); !name.empty())
        identity.product = name;

    // raw_source already holds the NISI JSON from mapNisi; the PLID entries are added beside it.
    auto& raw = preset.extras["raw_source"];
    raw["plid"] = msgToJson (plid);
    if (magic != 0)
    {
        json derived;
        if (const auto ascii = vst2Ascii (static_cast<uint64_t> (magic)); !ascii.empty())
            derived["vst2_magic_ascii"] = ascii;
        derived["vst2_magic_hex"] = "0x" + hex32 (static_cast<uint64_t> (magic));
        raw["plid_derived"] = std::move (derived);
    }
}

// True when the file is there with exactly these bytes: a state file is named after its
// content, so a second import of the same state need not write it again.
bool holdsExactly (const fs::path& file, std::string_view bytes)
{
    std::error_code error;
    // The size is compared first, so a file of another length is never read. Any error makes this
    // return false, and the state is then written again.
    if (fs::file_size (file, error) != bytes.size() || error)
        return false;
    const auto content = quor::preset::readWholeFile (file);
    return content && *content == bytes;
}

// Writes the state and points the preset at it; false when the state file is not on disk.
bool storeState (const PchkChunk& chunk, const fs::path& libraryRoot,
                 quor::preset::PresetFile& preset, const StateWriter& write)
{
    const std::string_view bytes (reinterpret_cast<const char*> (chunk.bytes.data()),
                                  chunk.bytes.size());
    // The name comes from the content, so identical states across presets share one file and a
    // repeat import finds that file already in place.
    const auto rel = "plugin-states/preset-" + quor::asset::contentHash (bytes) + ".state";
    const auto target = libraryRoot / rel;

    std::error_code ignored;
    fs::create_directories (target.parent_path(), ignored);
    if (!holdsExactly (target, bytes) && !write (target, bytes))
        return false;

    // The load is switched from the NKS file to the stored state only after the state file is
    // known to be on disk.
    preset.definition.load = { "quor_state", rel, false };
    preset.extras["raw_source"]["pchk"] = json{ { "version", chunk.version },
                                                { "byte_length", chunk.bytes.size() },
                                                { "state_ref", rel },
                                                { "hash_algorithm", "fnv1a64" } };
    return true;
}

// The NISI-derived fields; the id is left to the caller.
quor::preset::PresetFile mapNisi (const MsgValue& nisi, const std::string& sourcePath,
                                  const std::string& now)
{
    quor::preset::PresetFile preset;
    auto& d = preset.definition;
    d.name = strOf (nisi, "name");
    // Only a deviceType of exactly "FX" makes an effect; a missing or different value makes an
    // instrument.
    d.kind = strOf (nisi, "deviceType") == "FX" ? quor::preset::PresetKind::Fx
                                                : quor::preset::PresetKind::Instrument;
    d.identity.vendor = strOf (nisi, "vendor");
    d.source = { "nks", sourcePath, true };
    // The load points at the NKS file itself until storeState replaces it, which happens when a
    // state chunk exists.
    d.load = { "native_file", sourcePath, true };

    d.metadata.vendor = strOf (nisi, "vendor");
    d.metadata.author = strOf (nisi, "author");
    d.metadata.description = strOf (nisi, "comment");
    mapBankchain (nisi, d.metadata);
    mapTypesAndModes (nisi, d.metadata);

    d.provenance = { "nks", "v1", now, 1.0f };
    // Assigning here replaces any earlier raw_source, so this must run before applyPlid and
    // storeState add their entries.
    preset.extras["raw_source"] = json{ { "nisi", msgToJson (nisi) } };
    return preset;
}
} // namespace

std::string nowIso()
{
    const auto now = std::time (nullptr);
    std::tm utc{};
    // gmtime_r gives UTC, so the trailing Z in the text holds whatever the machine's time zone.
    gmtime_r (&now, &utc);
    char text[32];
    std::strftime (text, sizeof (text), "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

json msgToJson (const MsgValue& value)
{
    switch (value.type)
    {
        case MsgValue::kBoolean:
            return value.boolean;
        case MsgValue::kInteger:
            return value.integer;
        case MsgValue::kText:
            return value.text;
        case MsgValue::kArray:
        {
            auto array = json::array();
            for (const auto& element : value.array)
                array.push_back (msgToJson (element));
            return array;
        }
        case MsgValue::kMap:
        {
            auto object = json::object();
            for (const auto& [key, element] : value.map)
                object[key] = msgToJson (element);
            return object;
        }
        // Nil, and any type tag outside the five known ones, becomes JSON null.
        default:
            return nullptr;
    }
}

quor::preset::PresetFile mapNisiToPreset (const MsgValue& nisi, const std::string& sourcePath,
                                          const std::string& now)
{
    auto preset = mapNisi (nisi, sourcePath, now);
    // Each call draws a fresh id, so mapping the same NISI twice gives two distinct presets.
    preset.definition.presetId = quor::preset::generatePresetId();
    return preset;
}

quor::preset::PresetFile importNksBytes (const unsigned char* data, size_t length,
                                         const std::string& sourcePath, const std::string& now,
                                         bool& ok)
{
    const auto nisi = readNisiFromBytes (data, length, ok);
    if (!ok)
        return {};

    auto preset = mapNisi (nisi, sourcePath, now);
    bool plidOk = false;
    // PLID is optional; without it the preset keeps only the identity fields taken from NISI.
    const auto plid = readPlidFromBytes (data, length, plidOk);
    if (plidOk)
        applyPlid (plid, preset);
    return preset;
}

quor::preset::PresetFile importNksBytesWithState (const unsigned char* data, size_t length,
                                                  const std::string& sourcePath,
                                                  const fs::path& libraryRoot,
                                                  const std::string& now, bool& ok,
                                                  StateWriter write)
{
    auto preset = importNksBytes (data, length, sourcePath, now, ok);
    if (!ok)
        return preset;

    // A file without a PCHK chunk still imports and keeps its native_file load. Only a state that
    // cannot be stored turns ok false, and the preset is returned even then. An empty StateWriter
    // falls back to writeStateFlushed.
    bool stateFound = false;
    const auto chunk = readPchkFromBytes (data, length, stateFound);
    if (stateFound &&
        !storeState (chunk, libraryRoot, preset, write ? write : StateWriter (&writeStateFlushed)))
        ok = false;
    return preset;
}

quor::preset::PresetFile importNksFile (const fs::path& file, const std::string& now, bool& ok)
{
    // ok starts false, so the early return for an unreadable file reports failure.
    ok = false;
    std::vector<unsigned char> bytes;
    if (!readWholeFile (file, bytes))
        return {};
    auto preset = importNksBytes (bytes.data(), bytes.size(), file.string(), now, ok);
    // The id is given only on success, because the byte import leaves it unset.
    if (ok)
        preset.definition.presetId = quor::preset::generatePresetId();
    return preset;
}

quor::preset::PresetFile importNksFileWithState (const fs::path& file, const fs::path& libraryRoot,
                                                 const std::string& now, bool& ok)
{
    ok = false;
    std::vector<unsigned char> bytes;
    if (!readWholeFile (file, bytes))
        return {};
    auto preset =
        importNksBytesWithState (bytes.data(), bytes.size(), file.string(), libraryRoot, now, ok);
    if (ok)
        preset.definition.presetId = quor::preset::generatePresetId();
    return preset;
}

} // namespace quor::import
