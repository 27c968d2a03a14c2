#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quor::core
{

// What a slot is meant to hold. Stored in every slot and written into sets as text; the text
// forms are part of the set format and must not change.
enum class TargetType : std::int32_t
{
    Empty = 0,
    Dummy = 1,
    VstInstrument = 2,
    AuInstrument = 3,
    VstFx = 4,
    AuFx = 5,
    ExternalMidi = 6,
    AudioInput = 7, // a live audio input pair as the voice
    InternalMirror = 8,
    SceneLane = 9
};

// The text of a target type; any value outside 1..9 gives "Empty".
std::string targetTypeToText (TargetType type);

// The target type of a text; comparison is exact and case-sensitive, unknown texts give Empty.
TargetType targetTypeFromText (std::string_view text);

} // namespace quor::core
