/*
 * Converts target types to and from their set-format text through one table indexed by the enum's
 * value, so the table's order must match the enum's numbering.
 */
#include "quor/core/TargetType.h"

#include <array>

namespace quor::core
{
namespace
{
constexpr std::array<std::string_view, 10> kTargetTypeTexts{
    "Empty", "Dummy",        "VstInstrument", "AuInstrument",   "VstFx",
    "AuFx",  "ExternalMidi", "AudioInput",    "InternalMirror", "SceneLane"
};
}

std::string targetTypeToText (TargetType type)
{
    const auto index = static_cast<std::int32_t> (type);
    // Zero and out-of-range values both fall back to the table's first text.
    if (index < 1 || index >= static_cast<std::int32_t> (kTargetTypeTexts.size()))
        return std::string (kTargetTypeTexts[0]);
    return std::string (kTargetTypeTexts[static_cast<std::size_t> (index)]);
}

TargetType targetTypeFromText (std::string_view text)
{
    // Linear exact search; an unknown text gives Empty.
    for (std::size_t i = 0; i < kTargetTypeTexts.size(); ++i)
        if (kTargetTypeTexts[i] == text)
            return static_cast<TargetType> (i);
    return TargetType::Empty;
}

} // namespace quor::core
