/*
 * Builds a control template from an NKS file's NICA chunk. nicaToControlMapping turns each "ni8"
 * page into a page of encoders. templateFrom then adds the kind, public name and vendor from NISI
 * when it is present, and keeps the NICA value as compact JSON text. importNksTemplateFromBytes
 * requires NICA and treats NISI as optional. importNksTemplate reads the file and sets a random id
 * only on success. nicaCoverage is a fixed table of how the fields map.
 */
#include "quor/import/NksTemplateImport.h"

#include "quor/import/NksPresetImport.h"
#include "quor/import/NksReader.h"
#include "quor/preset/LibraryText.h"

#include <map>

namespace quor::import
{
namespace
{
// Static, so the reference returned by strOf stays valid after the call.
const std::string kEmpty;

// A missing key and a non-text value both give the empty text, so callers cannot tell them apart
// from an empty string.
const std::string& strOf (const MsgValue& map, const std::string& key)
{
    const auto* value = map.find (key);
    return value != nullptr && value->isText() ? value->text : kEmpty;
}

// The section most controls of the page name; ties go to the first in byte order.
std::string mostFrequentSection (const MsgValue& page)
{
    // std::map iterates in byte order and the strict > below keeps the earlier key on a tie:
    // {"Filter":3, "Amp":3} gives "Amp".
    std::map<std::string, int> counts;
    for (const auto& control : page.array)
        if (control.isMap())
            if (const auto& section = strOf (control, "section"); !section.empty())
                ++counts[section];

    // Stays empty when no control names a section; pageFor then falls back to "Page <n>".
    std::string best;
    int bestCount = 0;
    for (const auto& [section, count] : counts)
        if (count > bestCount)
        {
            best = section;
            bestCount = count;
        }
    return best;
}

// The id is set only from an integer "id"; otherwise it stays empty. The range and curve are fixed
// defaults, matching the coverage row marked as defaulted.
quor::tmpl::Encoder encoderFor (const MsgValue& control, int32_t index)
{
    quor::tmpl::Encoder encoder;
    encoder.index = index;
    encoder.memberIndex = -1;
    auto& d = encoder.descriptor;
    if (const auto* id = control.find ("id"); id != nullptr && id->isInteger())
        d.id = std::to_string (id->integer);
    d.displayName = strOf (control, "name");
    d.shortName = d.displayName;
    d.min = 0.0f;
    d.max = 1.0f;
    d.defaultValue = 0.0f;
    d.curve = "linear";
    d.automatable = true;
    d.lockable = true;
    return encoder;
}

quor::tmpl::Page pageFor (const MsgValue& page, int number)
{
    quor::tmpl::Page result;
    result.name = mostFrequentSection (page);
    if (result.name.empty())
        result.name = "Page " + std::to_string (number);
    result.shortName = "P" + std::to_string (number);

    // Counts only map controls, so the indexes stay contiguous: controls [map, 5, map] get
    // encoders 0 and 1.
    int32_t index = 0;
    for (const auto& control : page.array)
        if (control.isMap())
            result.encoders.push_back (encoderFor (control, index++));
    return result;
}

quor::tmpl::QuorTemplate templateFrom (const MsgValue& nica, const MsgValue* nisi,
                                       const std::string& now, bool& ok)
{
    ok = false;
    quor::tmpl::QuorTemplate result;

    // Without NISI, or with any deviceType other than "FX", the template is an instrument.
    const bool isFx = nisi != nullptr && strOf (*nisi, "deviceType") == "FX";
    result.kind = isFx ? quor::tmpl::TemplateKind::Fx : quor::tmpl::TemplateKind::Instrument;
    if (nisi != nullptr)
    {
        const auto* chain = nisi->find ("bankchain");
        // The public name comes only from a text first bankchain entry; otherwise it and
        // identity.name stay empty.
        if (chain != nullptr && chain->isArray() && !chain->array.empty() &&
            chain->array.front().isText())
            result.publicName = chain->array.front().text;
        result.identity.name = result.publicName;
        result.identity.vendor = strOf (*nisi, "vendor");
    }
    result.controlMapping = nicaToControlMapping (nica, isFx);

    try
    {
        // msgToJson passes text bytes unchecked, so serializing is the point where invalid UTF-8
        // throws a json exception.
        result.rawSource = quor::preset::toCompactText (msgToJson (nica));
    }
    catch (const nlohmann::json::exception&)
    {
        return {}; // text that is not UTF-8: no template rather than a broken one
    }

    result.provenance.source = "nks";
    result.provenance.importedAt = now;
    result.provenance.confidence = 1.0f;
    // Set last, so every earlier return leaves ok false.
    ok = true;
    return result;
}
} // namespace

std::vector<CoverageRow> nicaCoverage()
{
    // Status column: 0 mapped, 1 filled with defaults, 2 kept only in rawSource.
    return {
        { "ni8 pages", "controlMapping.voice/fxPages", 0 },
        { "control.id", "encoder.descriptor.id (param index)", 0 },
        { "control.name", "encoder.descriptor.displayName/shortName", 0 },
        { "control.section", "page.name + rawSource", 0 },
        { "range/unit/curve", "descriptor.min/max/unit/curve (DEFAULTED, pending plugin scan)", 1 },
        { "control.autoname", "rawSource only (NKS flag)", 2 },
        { "control.vflag", "rawSource only (NKS flag)", 2 },
    };
}

quor::tmpl::ControlMapping nicaToControlMapping (const MsgValue& nica, bool isFx)
{
    quor::tmpl::ControlMapping mapping;
    const auto* pages = nica.find ("ni8");
    if (pages == nullptr || !pages->isArray())
        return mapping;

    // Each call fills only one of the two page lists.
    auto& target = isFx ? mapping.fxPages : mapping.voicePages;
    // Counts only array pages from 1, so page numbers stay consecutive even when non-array
    // elements are skipped.
    int number = 0;
    for (const auto& page : pages->array)
        if (page.isArray())
            target.push_back (pageFor (page, ++number));
    return mapping;
}

quor::tmpl::QuorTemplate importNksTemplateFromBytes (const unsigned char* data, size_t length,
                                                     const std::string& now, bool& ok)
{
    bool nicaOk = false;
    const auto nica = readNicaFromBytes (data, length, nicaOk);
    // Set ok here because templateFrom, which would otherwise set it, is never reached.
    if (!nicaOk)
    {
        ok = false;
        return {};
    }
    bool nisiOk = false;
    const auto nisi = readNisiFromBytes (data, length, nisiOk);
    // A missing or undecodable NISI does not fail the template; it only leaves out the kind, name
    // and vendor.
    return templateFrom (nica, nisiOk ? &nisi : nullptr, now, ok);
}

quor::tmpl::QuorTemplate importNksTemplate (const std::filesystem::path& file,
                                            const std::string& now, bool& ok)
{
    ok = false;
    std::vector<unsigned char> bytes;
    if (!readWholeFile (file, bytes))
        return {};
    auto result = importNksTemplateFromBytes (bytes.data(), bytes.size(), now, ok);
    // The id is set only on success, so a failed template keeps an empty id.
    if (ok)
        result.templateId = quor::tmpl::generateTemplateId();
    return result;
}

} // namespace quor::import
