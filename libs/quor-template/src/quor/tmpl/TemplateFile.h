#pragma once

#include "quor/core/AtomicFile.h"
#include "quor/core/ParameterDescriptor.h"
#include "quor/preset/LibraryDocument.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

// A plug-in's control template: templates/<templateId>.json.
//
// A template says how one plug-in (or a chain of effect plug-ins) is played from the rack's
// controls: encoder pages for the voice slot, the effect slot and chains, macros, a parameter
// normalisation, hints and where it came from. It follows the preset format in everything else:
// the library's text form, the reading rules, unknown top-level keys kept in `extras`, the
// schema check, atomic saves. Every failure is an exception.
namespace quor::tmpl
{

enum class TemplateKind : std::int32_t
{
    Instrument = 0,
    Fx = 1,
    FxChain = 2
};

// Unlike a preset's identity, the product is called `name` and there is no path.
struct PluginIdentity
{
    std::string format;
    std::string vendor;
    std::string name;
    std::string uniqueId;
    std::string version;

    bool operator== (const PluginIdentity&) const = default;
};

struct SemanticMetadata
{
    std::string category;
    std::string subcategory;
    std::vector<std::string> tags;
    std::vector<std::string> character;

    bool operator== (const SemanticMetadata&) const = default;
};

struct NormalizationMapping
{
    std::string conceptName;     // "concept" in the file; the word is reserved in C++20
    std::string sourceParamId;   // empty = none
    std::string sourceParamName; // empty = none
    float confidence = 1.0f;

    bool operator== (const NormalizationMapping&) const = default;
};

struct Normalization
{
    std::vector<NormalizationMapping> mappings;

    bool operator== (const Normalization&) const = default;
};

struct Encoder
{
    std::int32_t index = 0;        // position on its page, from 0
    std::int32_t memberIndex = -1; // chain member addressed; -1 = none
    quor::core::ParameterDescriptor descriptor;

    bool operator== (const Encoder&) const = default;
};

struct Page
{
    std::string name;
    std::string shortName;
    std::vector<Encoder> encoders;

    bool operator== (const Page&) const = default;
};

struct MacroTarget
{
    std::string paramId;
    float depth = 1.0f;

    bool operator== (const MacroTarget&) const = default;
};

struct Macro
{
    std::string name;
    std::vector<MacroTarget> targets;

    bool operator== (const Macro&) const = default;
};

struct ControlMapping
{
    std::vector<Page> voicePages;
    std::vector<Page> fxPages;
    std::vector<Page> chainPages;
    std::vector<Macro> macros;

    bool operator== (const ControlMapping&) const = default;
};

struct PerformanceHints
{
    std::vector<std::string> favorites;
    std::vector<std::string> suggestedPlockLanes;

    bool operator== (const PerformanceHints&) const = default;
};

struct Provenance
{
    std::string source = "manual";
    std::string sourceVersion; // empty = none
    std::string importedAt;    // empty = unknown
    float confidence = 1.0f;

    bool operator== (const Provenance&) const = default;
};

struct ChainMember
{
    PluginIdentity identity;
    std::string templateRef; // the member's own template id, empty = none

    bool operator== (const ChainMember&) const = default;
};

struct QuorTemplate
{
    std::string templateId;
    TemplateKind kind = TemplateKind::Instrument;
    std::string publicName;
    PluginIdentity identity;
    std::string rawSource; // JSON text (or plain text) the template was made from; empty = none
    SemanticMetadata semanticMetadata;
    Normalization normalization;
    ControlMapping controlMapping;
    PerformanceHints performanceHints;
    Provenance provenance;
    std::vector<ChainMember> chain;

    bool operator== (const QuorTemplate&) const = default;
};

struct TemplateFile
{
    QuorTemplate definition;
    quor::preset::Extras extras; // unknown top-level keys, as read

    bool operator== (const TemplateFile&) const = default;
};

// A new random id of the shared identifier form.
std::string generateTemplateId();

// Writes the file, replacing an existing one. Text that is not valid UTF-8 throws the JSON
// library's type error 316 before anything is written; a file that cannot be written throws
// std::runtime_error "cannot write template <path>" and leaves the old file whole.
void save (const TemplateFile& file, const std::filesystem::path& path,
           core::Durability durability = core::Durability::Flushed);

// Reads a template file. Throws std::runtime_error "no template at <path>" when it cannot be
// opened, the JSON library's errors for bad JSON or wrongly typed or out-of-range members, and
// std::runtime_error "template schema_version N is newer than supported" for N above 1.
TemplateFile load (const std::filesystem::path& path);

std::string toJsonString (const QuorTemplate& definition);
QuorTemplate fromJsonString (const std::string& text);

namespace detail
{
nlohmann::json toJson (const QuorTemplate& definition);
QuorTemplate fromJson (nlohmann::json json);
const std::set<std::string>& knownTopLevelKeys();
} // namespace detail

} // namespace quor::tmpl
