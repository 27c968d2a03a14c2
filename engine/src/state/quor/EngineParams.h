#pragma once

// Parameter numbering and the constant descriptor tables of the sequencer engine.
//
// Every track parameter is one signed 32-bit value indexed by its ParamId (0..19); the three
// globals (20..22) live in EngineState. A descriptor gives a parameter its label, range, default,
// step and how it is shown. The tables are constant data and safe to read from any thread.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quor
{
using ParamId = std::uint8_t;

namespace param
{
enum : ParamId
{
    Steps = 0,
    Pulses = 1,
    Rot = 2,
    Div = 3,
    Vel = 4,
    Gate = 5,
    Repeat = 6,
    Prob = 7,
    Root = 8,
    Scale = 9,
    Spread = 10,
    Oct = 11,
    Accent = 12,
    RndVel = 13,
    RndTime = 14,
    Tone = 15,
    Sound1 = 16,
    Sound2 = 17,
    Decay = 18,
    Sound4 = 19,
    Tempo = 20,
    Swing = 21,
    Master = 22,
};
} // namespace param

constexpr int kTrackParamCount = 20;
constexpr int kPageAParamCount = 16;
constexpr int kSoundParamCount = 4;
constexpr int kMaxOptionLabels = 24;

enum class ParamDisplay : std::uint32_t
{
    Number = 0,
    Percent = 1,
    Tempo = 2,
    Semitones = 3,
    NoteName = 4,
    ScaleName = 5,
    Division = 6,
    Waveform = 7,
    Milliseconds = 8,
};

// Option-list displays move at half speed under routed editing.
constexpr bool isOptionListDisplay (ParamDisplay d)
{
    return d == ParamDisplay::ScaleName || d == ParamDisplay::Division ||
           d == ParamDisplay::Waveform;
}

enum class SoundMachineId : std::uint8_t
{
    Osc1 = 1,
    Fm2Op = 2,
    Noise = 3,
    Sample = 4,
};

struct EngineParamDescriptor
{
    // Low byte: ParamId; next byte: page (0 page A, 1 sound page, 2 global).
    std::uint32_t id = 0;
    std::string_view label;
    std::int32_t min = 0;
    std::int32_t max = 0;
    std::int32_t defaultValue = 0;
    std::int32_t step = 1;
    ParamDisplay display = ParamDisplay::Number;
    std::array<std::string_view, kMaxOptionLabels> options{};
    std::uint8_t optionCount = 0;

    ParamId paramId() const { return static_cast<ParamId> (id & 0xFFu); }
    std::uint8_t page() const { return static_cast<std::uint8_t> ((id >> 8) & 0xFFu); }
    std::int32_t clamp (std::int64_t v) const;
    // The option shown for v, or none when v lies outside the option list.
    std::optional<std::string_view> optionLabel (std::int32_t v) const;
};

struct SoundMachineDescriptor
{
    std::uint32_t id = 0;
    std::string_view name;
    std::array<EngineParamDescriptor, kSoundParamCount> params{};
    std::uint8_t paramCount = 0;
};

extern const std::array<EngineParamDescriptor, kPageAParamCount> kPageAParamDescriptors;
extern const std::array<EngineParamDescriptor, kSoundParamCount> kPageBParamDescriptors;
extern const std::array<EngineParamDescriptor, 3> kGlobalParamDescriptors;
extern const std::array<SoundMachineDescriptor, 4> kSoundMachineDescriptors;

// The page-A, page-B or global row of an id; none for an unknown id.
const EngineParamDescriptor* findParamDescriptor (ParamId id);
// As above, but the sound machine's own row replaces the page-B row when it has that id.
const EngineParamDescriptor* findParamDescriptor (ParamId id, SoundMachineId machine);
// The machine's row of descriptors; none for an unknown machine.
const SoundMachineDescriptor* findSoundMachineDescriptor (SoundMachineId machine);

// Ids of the page-A parameters a variation owns (every page-A parameter but TONE).
constexpr int kVariationOwnedParamCount = 15;
extern const std::array<ParamId, kVariationOwnedParamCount> kVariationOwnedParams;
// The page-A parameters that stay reachable on the generator page.
extern const std::array<ParamId, 6> kGeneratorContextParams;
} // namespace quor
