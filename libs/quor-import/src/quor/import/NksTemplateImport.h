#pragma once

// Turns the control assignments of an NKS file (its "NICA" chunk: pages of knobs, each bound to
// a plug-in parameter index) into a library control template: one page per NKS page, one
// encoder per assigned control. A file without a usable NICA chunk has no template. Safe from
// any thread.

#include "quor/import/MsgValue.h"
#include "quor/tmpl/TemplateFile.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace quor::import
{

// One row of the table that says how NKS control fields become template fields.
struct CoverageRow
{
    std::string nksField;
    std::string templateField;
    int32_t status = 0; // 0 mapped, 1 filled with defaults, 2 kept only in the raw source

    bool operator== (const CoverageRow&) const = default;
};

// The fixed seven rows describing the mapping below.
std::vector<CoverageRow> nicaCoverage();

// The pages of "ni8" (an array of pages, each an array of control maps with "id", "name" and
// "section") as voice pages, or effect pages when isFx. Elements that are not arrays are passed
// over; a page is named after its most frequent section (ties to the first in byte order), else
// "Page " + its number.
quor::tmpl::ControlMapping nicaToControlMapping (const MsgValue& nica, bool isFx);

// ok false (and a default template) when the NICA chunk is missing or does not decode, or when
// its texts are not valid UTF-8 (the raw source cannot then be written as JSON text).
quor::tmpl::QuorTemplate importNksTemplate (const std::filesystem::path& file,
                                            const std::string& now, bool& ok);

// The same on a file the caller has already read whole, leaving the template id empty for the
// caller to set (importNksTemplate gives a fresh random one).
quor::tmpl::QuorTemplate importNksTemplateFromBytes (const unsigned char* data, size_t length,
                                                     const std::string& now, bool& ok);

} // namespace quor::import
