// The per-object conversions between the rack model and project.json.

#include "quor/core/JsonText.h"
#include "quor/project/JsonValues.h"
#include "quor/project/ProjectFile.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace quor::project
{
using nlohmann::json;
using namespace json_values;
using core::jsonFlag;
using core::jsonOptionalText;
using core::jsonText;
using core::jsonTextOrNull;
using core::SlotKind;
using core::SlotSelection;

namespace
{
bool isTrackIndex (std::int32_t i)
{
    return i >= 0 && i < core::Rack::kTrackCount;
}

const char* kindText (SlotKind kind)
{
    return kind == SlotKind::Voice ? "Voice" : "Fx";
}

json parametersToJson (const std::map<std::string, float>& parameters)
{
    json object = json::object();
    for (const auto& [id, value] : parameters)
        if (std::isfinite (value)) // never write null where a number belongs
            object[id] = widened (value);
    return object;
}

// "unique_id" only when known, so that a set of plug-ins alone in their bundles is written as
// it always was; a value that was not text is written back as it was read.
json identityToJson (const core::Slot& slot)
{
    if (slot.identityPath.empty())
        return nullptr;
    json identity{ { "format", slot.identityFormat }, { "path", slot.identityPath } };
    if (!slot.identityUniqueId.empty())
        identity["unique_id"] = slot.identityUniqueId;
    else if (!slot.identityNonTextUniqueId.empty())
        identity["unique_id"] = core::parseJsonText (slot.identityNonTextUniqueId);
    return identity;
}

// How many levels of arrays and objects a value holds: 0 for a number, text, boolean or null.
int nestingOf (const json& value)
{
    int deepest = 0;
    if (value.is_structured())
        for (const auto& element : value)
            deepest = std::max (deepest, nestingOf (element));
    return value.is_structured() ? deepest + 1 : 0;
}

// The deepest "unique_id" that is not text which a slot keeps aside. The set is written indented,
// so each level of a kept value costs a line per element at a deeper indent: a value nested
// hundreds of levels deep in a few hundred bytes would be written as hundreds of kilobytes, and
// a handful of them would make a set that loads but can never be saved. Such a value is refused
// as a value of the wrong type always was.
constexpr int kDeepestKeptUniqueId = 8;

// Only text names a plug-in of the bundle. Any other "unique_id" (Kavra never writes one) must
// not refuse the whole set: the slot keeps it aside, to be ignored on load and written back.
void identityFromJson (const json& identity, core::Slot& slot)
{
    slot.identityFormat = jsonText (identity, "format");
    slot.identityPath = jsonText (identity, "path");
    const auto id = identity.find ("unique_id");
    if (id == identity.end())
        return;
    if (id->is_string())
    {
        slot.identityUniqueId = id->get<std::string>();
        return;
    }
    if (nestingOf (*id) > kDeepestKeptUniqueId)
        throw json::type_error::create (302,
                                        "unique_id nested deeper than " +
                                            std::to_string (kDeepestKeptUniqueId) + " levels",
                                        &*id);
    slot.identityNonTextUniqueId = id->dump (-1, ' ', false, json::error_handler_t::strict);
}

json slotToJson (const core::Slot& slot)
{
    const auto identity = identityToJson (slot);

    return json{ { "bypassed", slot.bypassed },
                 { "identity", identity },
                 { "input_channel_base", slot.inputChannelBase },
                 { "input_device", jsonTextOrNull (slot.inputDevice) },
                 { "kind", kindText (slot.kind) },
                 { "name", slot.name },
                 { "parameters", parametersToJson (slot.parameters) },
                 { "preset_name", jsonTextOrNull (slot.presetName) },
                 { "state_ref", jsonTextOrNull (slot.stateRef) },
                 { "target_type", core::targetTypeToText (slot.targetType) },
                 { "template_ref", jsonTextOrNull (slot.templateRef) } };
}

std::map<std::string, float> parametersFromJson (const json& object)
{
    std::map<std::string, float> parameters;
    for (const auto& [id, value] : object.items())
        if (const auto f = toFloat (value)) // a value that fits no float is dropped
            parameters[id] = *f;
    return parameters;
}

std::int32_t inputChannelBaseFromJson (const json& object)
{
    const auto base = int32Member (object, "input_channel_base", -1);
    if (!base || (*base > 0 && *base % 2 != 0))
        return -1;
    return *base;
}

core::Slot slotFromJson (const json& value, SlotKind kind)
{
    const auto& object = requireObject (value);
    core::Slot slot;
    slot.kind = kind;
    slot.bypassed = jsonFlag (object, "bypassed", false);
    if (const auto it = object.find ("identity"); it != object.end() && it->is_object())
        identityFromJson (*it, slot);
    slot.inputChannelBase = inputChannelBaseFromJson (object);
    slot.inputDevice = jsonOptionalText (object, "input_device");
    slot.name = jsonText (object, "name");
    if (const auto it = object.find ("parameters"); it != object.end() && it->is_object())
        slot.parameters = parametersFromJson (*it);
    slot.presetName = jsonOptionalText (object, "preset_name");
    slot.stateRef = jsonOptionalText (object, "state_ref");
    slot.targetType = core::targetTypeFromText (jsonText (object, "target_type", "Empty"));
    slot.templateRef = jsonOptionalText (object, "template_ref");
    return slot;
}

// What an index of a track's chain, as the file counts it, names once the track is read.
struct ChainPlace
{
    enum class What
    {
        nothing, // no element of the file's chain
        loaded,  // the effect at rackIndex
        kept     // the element at keptIndex of keptEffects
    };
    What what = What::nothing;
    std::size_t rackIndex = 0; // loaded: its index; kept: that of the next loaded effect
    std::size_t keptIndex = 0;
};

// The file's chain is the rack's effects with the set-aside elements among them: those that are
// no readable effect at their positions (all below the limit), then those past the limit.
ChainPlace placeInChain (const ProjectFile& file, int index, std::int32_t position)
{
    static const std::vector<std::size_t> none;
    const auto& track = file.project.rack.track (index);
    const auto kept = file.keptEffects.find (index);
    const auto keptCount = kept == file.keptEffects.end() ? 0 : kept->second.size();
    const auto p = static_cast<std::size_t> (position);
    if (position < 0 || p >= track.fx.size() + keptCount)
        return {};

    const auto found = file.unreadableEffects.find (index);
    const auto& aside = found == file.unreadableEffects.end() ? none : found->second;
    if (p >= core::Track::kMaxEffects)
        return { ChainPlace::What::kept, track.fx.size(),
                 aside.size() + (p - core::Track::kMaxEffects) };
    const auto before =
        static_cast<std::size_t> (std::lower_bound (aside.begin(), aside.end(), p) - aside.begin());
    if (before < aside.size() && aside[before] == p)
        return { ChainPlace::What::kept, p - before, before };
    return { ChainPlace::What::loaded, p - before, 0 };
}

// A selected element that is set aside leaves the selection where removing it would: on the
// effect that followed it, else the chain's last, else the voice, on page 0 (its page counted
// the set-aside plug-in's parameters).
void selectInsteadOfKept (std::size_t next, core::Track& track)
{
    if (track.fx.empty())
        track.selection = { SlotKind::Voice, 0 };
    else
        track.selection = { SlotKind::Fx,
                            static_cast<std::int32_t> (std::min (next, track.fx.size() - 1)) };
    track.selectedPage = 0;
}

void selectionFromJson (const json& object, const ProjectFile& file, core::Track& track)
{
    const auto it = object.find ("selected_slot");
    if (it == object.end())
        return;

    const auto& selected = requireObject (*it);
    if (jsonText (selected, "kind", "Voice") != "Fx")
    {
        track.selection = { SlotKind::Voice, 0 };
        return;
    }
    const auto index = int32Member (selected, "fx_index", 0);
    if (!index)
        return;
    const auto place = placeInChain (file, track.index, *index);
    if (place.what == ChainPlace::What::loaded)
        track.selection = { SlotKind::Fx, static_cast<std::int32_t> (place.rackIndex) };
    else if (place.what == ChainPlace::What::kept)
        selectInsteadOfKept (place.rackIndex, track);
}

// Reads the next element of a track's chain. Past the chain limit nothing is read, not even its
// type: the element is kept as it stands, so a hostile chain costs no more than its parse.
// Within the limit, an element that is no readable effect takes its place in the limit and is
// kept as it stands: a set whose chain an edit has shortened, moving such an element from past
// the limit into it, still loads.
void effectFromJson (json& element, int index, ProjectFile& file)
{
    auto& track = file.project.rack.track (index);
    const auto found = file.unreadableEffects.find (index);
    const auto position =
        track.fx.size() + (found == file.unreadableEffects.end() ? 0 : found->second.size());
    if (position < core::Track::kMaxEffects)
    {
        try
        {
            track.fx.push_back (slotFromJson (element, SlotKind::Fx));
            return;
        }
        catch (const json::type_error&)
        {
            file.unreadableEffects[index].push_back (position);
        }
    }
    file.keptEffects[index].push_back (std::move (element));
}

json entryToJson (const core::SnapshotEntry& e)
{
    const bool isFx = e.slot.kind != SlotKind::Voice;
    return json{ { "discrete", e.discrete }, { "fx_index", isFx ? e.slot.fxIndex : 0 },
                 { "id", e.paramId },        { "slot", isFx ? "fx" : "voice" },
                 { "track", e.track },       { "value", widened (e.value) } };
}

json sideToJson (bool present, const std::vector<core::SnapshotEntry>& entries)
{
    if (!present)
        return nullptr;
    json params = json::array();
    for (const auto& e : entries)
        if (std::isfinite (e.value))
            params.push_back (entryToJson (e));
    return json{ { "params", params } };
}

// An entry, or nothing when it has no id or a number that does not fit. Entries for tracks
// outside the rack are dropped too: nothing could ever apply them.
std::optional<core::SnapshotEntry> entryFromJson (const json& value)
{
    const auto& object = requireObject (value);
    core::SnapshotEntry e;
    e.discrete = jsonFlag (object, "discrete", false);
    e.paramId = jsonText (object, "id");
    const auto fxIndex = int32Member (object, "fx_index", 0);
    const auto track = int32Member (object, "track", 0);
    const auto v = floatMember (object, "value", 0.0f);
    if (e.paramId.empty() || !fxIndex || !track || !isTrackIndex (*track) || !v)
        return std::nullopt;

    e.slot = { jsonText (object, "slot", "voice") == "fx" ? SlotKind::Fx : SlotKind::Voice,
               *fxIndex };
    e.track = *track;
    e.value = *v;
    return e;
}

// Reads one side; false when it is absent or its "params" is not an array. An effect's entry
// is moved to the rack's index of the element it names, or kept when that one is set aside.
bool sideFromJson (const json& object, const char* key, const ProjectFile& file,
                   std::vector<core::SnapshotEntry>& out, std::vector<KeptSnapshotEntry>& kept)
{
    const auto it = object.find (key);
    if (it == object.end() || !it->is_object())
        return false;
    const auto params = it->find ("params");
    if (params == it->end() || !params->is_array())
        return false;
    for (const auto& element : *params)
    {
        auto e = entryFromJson (element);
        if (!e)
            continue;
        const auto place = e->slot.kind == SlotKind::Fx
                               ? placeInChain (file, e->track, e->slot.fxIndex)
                               : ChainPlace{};
        if (place.what == ChainPlace::What::kept)
        {
            kept.push_back ({ e->track, place.keptIndex, element });
            continue;
        }
        if (place.what == ChainPlace::What::loaded)
            e->slot.fxIndex = static_cast<std::int32_t> (place.rackIndex);
        out.push_back (std::move (*e));
    }
    return true;
}
} // namespace

namespace detail
{

json trackToJson (const core::Track& track)
{
    json fx = json::array();
    for (const auto& slot : track.fx)
        fx.push_back (slotToJson (slot));

    return json{ { "fx", fx },
                 { "index", track.index },
                 { "muted", track.muted },
                 { "name", track.name },
                 { "selected_page", track.selectedPage },
                 { "selected_slot",
                   { { "fx_index", track.selection.fxIndex },
                     { "kind", kindText (track.selection.kind) } } },
                 { "soloed", track.soloed },
                 { "voice", track.voice ? slotToJson (*track.voice) : json (nullptr) } };
}

void trackFromJson (json& value, ProjectFile& file)
{
    const auto& object = requireObject (value);
    const auto index = int32Member (object, "index", -1);
    if (!index || !isTrackIndex (*index))
        return;

    auto& track = file.project.rack.track (*index);
    track.muted = jsonFlag (object, "muted", false);
    track.name = jsonText (object, "name");
    track.soloed = jsonFlag (object, "soloed", false);
    if (const auto it = object.find ("voice"); it != object.end() && !it->is_null())
        track.voice = slotFromJson (*it, SlotKind::Voice);
    if (const auto it = value.find ("fx"); it != value.end() && it->is_array())
        for (auto& element : *it)
            effectFromJson (element, *index, file);
    track.selectedPage = int32Member (object, "selected_page", 0).value_or (0);
    selectionFromJson (object, file, track);
}

json snapshotsToJson (const SnapshotsState& s)
{
    return json{ { "a", sideToJson (s.hasA, s.a) },
                 { "b", sideToJson (s.hasB, s.b) },
                 { "morph", widened (std::isfinite (s.morph) ? s.morph : 0.0f) } };
}

void snapshotsFromJson (const json& value, ProjectFile& file)
{
    const auto& object = requireObject (value);
    SnapshotsState s;
    KeptSnapshotEntries kept;
    s.hasA = sideFromJson (object, "a", file, s.a, kept.a);
    s.hasB = sideFromJson (object, "b", file, s.b, kept.b);
    s.morph = floatMember (object, "morph", 0.0f).value_or (0.0f);
    file.snapshots = std::move (s);
    file.keptSnapshotEntries = std::move (kept);
}

std::vector<json> keptEntriesToJson (const std::vector<KeptSnapshotEntry>& entries,
                                     const core::Rack& rack)
{
    std::vector<json> written;
    for (const auto& kept : entries)
    {
        auto entry = kept.entry;
        entry["fx_index"] = rack.track (kept.track).fx.size() + kept.keptIndex;
        written.push_back (std::move (entry));
    }
    return written;
}

} // namespace detail
} // namespace quor::project
