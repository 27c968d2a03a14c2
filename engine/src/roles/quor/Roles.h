#pragma once

// Roles, styles and pattern templates: constant data plus the operations that apply it to a
// track.
//
// A role is a ready-made voice that fixes the sound machine, sets parameter defaults, offers
// eight macro knobs and suggests a pattern template; a style tunes a role's defaults; a pattern
// template lays down a rhythm (Euclidean settings or a step page). The tables are safe to read
// from any thread; the apply functions change a TrackState in place (audio thread inside the
// engine) and never allocate.

#include "quor/EngineState.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace quor
{
struct RoleDefaultPair
{
    std::uint32_t param = 0; // ParamId
    std::int32_t value = 0;
};

struct RoleMacro
{
    std::string_view label;
    std::uint32_t display = 0;
    std::int32_t nominal = 0;
    ParamId target = 0;
};

struct RoleMachineDescriptor
{
    RoleMachineId id = 0;
    VoiceFamilyId family = 0;
    std::string_view name;
    std::string_view description;
    std::string_view genre;
    std::uint8_t soundMachine = 0;
    StyleTemplateId defaultStyle = 0;
    PatternTemplateId defaultPatternTemplate = 0;
    std::array<RoleDefaultPair, 8> defaults{};
    std::uint8_t defaultCount = 0;
    std::array<RoleMacro, 8> macros{};
    std::uint8_t macroCount = 0;
};

struct NamedTemplateDescriptor
{
    std::uint32_t id = 0;
    std::string_view name;
    std::string_view description;
};

struct RolePair
{
    std::uint8_t role = 0;
    std::uint8_t value = 0; // a style or a pattern template
};

constexpr int kRoleCount = 15;
constexpr int kStyleCount = 9;
constexpr int kPatternTemplateCount = 13;
constexpr int kVoiceFamilyCount = 15;

extern const std::array<RoleMachineDescriptor, kRoleCount> kRoleMachineDescriptors;
extern const std::array<NamedTemplateDescriptor, kStyleCount> kStyleTemplateDescriptors;
extern const std::array<NamedTemplateDescriptor, kPatternTemplateCount> kPatternTemplateDescriptors;
extern const std::array<std::string_view, kVoiceFamilyCount> kVoiceFamilyNames;
extern const std::array<VoiceFamilyId, kVoiceFamilyCount> kVoiceFamilyOrder;
// Default style of a sample voice, by family 1..15.
extern const std::array<StyleTemplateId, kVoiceFamilyCount> kSampleFamilyDefaultStyles;
extern const std::array<RolePair, 95> kRoleStylePairs;
extern const std::array<RolePair, 47> kRolePatternTemplatePairs;

const RoleMachineDescriptor* findRole (RoleMachineId role);
const NamedTemplateDescriptor* findStyle (StyleTemplateId style);
const NamedTemplateDescriptor* findPatternTemplate (PatternTemplateId id);
std::string_view voiceFamilyName (VoiceFamilyId family); // empty outside 1..15

bool isAllowedRoleStyle (RoleMachineId role, StyleTemplateId style);
bool isAllowedRolePatternTemplate (RoleMachineId role, PatternTemplateId id);

// Among the role's allowed values in table order, the one after (before) `current`, wrapping;
// the first when `current` is not among them; 0 without a role or allowed values.
StyleTemplateId nextStyleForRole (RoleMachineId role, StyleTemplateId style, bool backwards);
PatternTemplateId nextPatternTemplateForRole (RoleMachineId role, PatternTemplateId id,
                                              bool backwards);

// The descriptor a role default or macro of `id` is shown and clamped with: the sound
// machine's row for that id when it has one, else the page tables; none for unknown ids.
const EngineParamDescriptor* roleParamDescriptor (std::uint8_t soundMachine, ParamId id);

// A style-specific default for the role's parameter, or `fallback`.
std::int32_t roleStyleDefaultValue (RoleMachineId role, StyleTemplateId style, ParamId id,
                                    std::int32_t fallback);

bool applyRoleStyleDefaults (TrackState& track, RoleMachineId role, StyleTemplateId style);
bool applyPatternTemplateDefaults (TrackState& track, PatternTemplateId id);
bool applyStepPatternTemplate (TrackState& track, PatternTemplateId id);

// The Euclidean template values of templates 1..13 into the track's parameters.
void applyEuclideanTemplate (TrackState& track, PatternTemplateId id);
// The generator's EUCLID steps, pulses and rotation from STEPS, PULSES and ROT.
void copyEuclidParamsToGenerator (TrackState& track);
} // namespace quor
