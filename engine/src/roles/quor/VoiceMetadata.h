#pragma once

// The voice browser list: one row per built-in role and per sample voice, sorted by family.
//
// The list is the only heap memory the engine owns (besides decoded samples); it is built at
// construction or replaced with Engine::setVoiceMetadataIndex on the message thread while the
// audio thread does not use the engine. Sorting and appending allocate.

#include "quor/EngineState.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quor
{
struct VoiceMetadataEntry
{
    enum Kind : std::uint8_t
    {
        BuiltInRole = 0,
        Sample = 1,
    };

    std::uint8_t kind = BuiltInRole;
    VoiceFamilyId family = 0;
    RoleMachineId role = 0;
    std::int32_t sampleId = 0;
    std::uint64_t reserved1 = 0;
    std::string path;
    std::string sortKey;
    std::string_view familyName;
    std::string name;
    std::string_view styleName;
    std::uint64_t reserved2 = 0;
};

using VoiceMetadataIndex = std::vector<VoiceMetadataEntry>;

void appendBuiltInVoiceMetadata (VoiceMetadataIndex& index);
// Stable: lower family first (family 0 after all others); roles before samples; samples by
// name (byte-wise); then by sort key.
void sortVoiceMetadataIndex (VoiceMetadataIndex& index);
} // namespace quor
