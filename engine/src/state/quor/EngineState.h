#pragma once

// The sequencer engine's whole musical state as one fixed-size value.
//
// Sixteen tracks with their eight variations of up to eight pages, eight scenes, the per-track
// sample assignment, the three globals and the control-surface modes. Nothing in it owns memory
// or points into itself, so it can be copied or cleared as plain bytes; the audio thread changes
// it in place and never allocates for it.

#include "quor/EngineParams.h"

#include <array>
#include <cstdint>
#include <type_traits>

namespace quor
{
constexpr int kTrackCount = 16;
constexpr int kStepsPerPage = 16;
constexpr int kMaxPages = 8;
constexpr int kVariationCount = 8;
constexpr int kSceneCount = 8;
constexpr int kGeneratorCount = 3;
constexpr int kGeneratorParamCount = 8;
constexpr std::uint8_t kNoPendingVariation = 255;

enum class SequencerMachineKind : std::uint8_t
{
    Euclid = 1,
    Step = 2,
    Generator = 3,
    Arp = 4,
};

enum class GeneratorId : std::uint8_t
{
    Euclid = 1,
    Turing = 2,
    Walk = 3,
};

using RoleMachineId = std::uint8_t;     // 1..15, 0 none
using StyleTemplateId = std::uint8_t;   // 1..9, 0 none
using PatternTemplateId = std::uint8_t; // 1..13, 0 none
using VoiceFamilyId = std::uint8_t;     // 1..15, 0 none

enum class ButtonMode : std::uint8_t
{
    Select = 0,
    Mute = 1,
    Step = 2,
};

enum class KnobMode : std::uint8_t
{
    Voice = 0,
    Pattern = 1,
    Unrouted2 = 2,
    Unrouted3 = 3,
    Sound = 4,
    Level = 5,
};

struct TrackParams
{
    std::array<std::int32_t, kTrackParamCount> values{
        16, 4, 0,   4, 100, 50, 1, 100, 0, 1, 0, 1, 120, 0, 0, 50, // page A
        0,  0, 250, 0,                                             // WAVE, PAN, DECAY, TRANS
    };

    std::int32_t& operator[] (ParamId id) { return values[id]; }
    std::int32_t operator[] (ParamId id) const { return values[id]; }
};

struct StepState
{
    std::uint8_t on = 0;
    std::uint8_t hasPitch = 0;
    std::uint8_t pitch = 60;
    std::uint8_t hasVelocity = 0;
    std::uint8_t velocity = 100;
    std::uint8_t hasGate = 0;
    std::uint8_t gate = 50;
    std::uint8_t hasProbability = 0;
    std::uint8_t probability = 100;
    std::uint8_t hasRepeats = 0;
    std::uint8_t repeats = 1;
};

using StepPage = std::array<StepState, kStepsPerPage>;

// One row of eight values per generator (EUCLID, TURING, WALK), each at the position of the
// parameter in its algorithm table.
using GeneratorParamRow = std::array<std::int32_t, kGeneratorParamCount>;
using GeneratorParamBlock = std::array<GeneratorParamRow, kGeneratorCount>;

constexpr GeneratorParamBlock kDefaultGeneratorParams{ {
    { 16, 4, 0, 0, 0, 0, 0, 0 },
    { 8, 50, 0, 0, 0, 7, 0, 0 },
    { 0, 7, 2, 0, 0, 25, 0, 0 },
} };

struct TrackVariationState
{
    std::array<StepPage, kMaxPages> pages{};
    std::uint8_t activePage = 0;
    std::uint8_t pageCount = 1;
    SequencerMachineKind machine = SequencerMachineKind::Generator;
    GeneratorId generator = GeneratorId::Euclid;
    std::array<std::int32_t, kVariationOwnedParamCount> ownedParams{};
    GeneratorParamBlock generatorParams{};
    std::uint8_t used = 0;
    std::uint8_t dirty = 0;

    // Reads of the active page clamp it to the last page.
    std::uint8_t activePageClamped() const { return activePage > 7 ? 7 : activePage; }
};

struct TrackDestination
{
    std::uint8_t kind = 0;
    std::array<char, 16> name{ 'I', 'n', 't', 'e', 'r', 'n', 'a', 'l' };
    std::uint8_t track = 0;
};

struct TrackState
{
    TrackParams params{};
    GeneratorParamBlock generatorParams = kDefaultGeneratorParams;
    SequencerMachineKind machine = SequencerMachineKind::Generator;
    SoundMachineId soundMachine = SoundMachineId::Osc1;
    RoleMachineId role = 0;
    StyleTemplateId style = 0;
    std::uint8_t voiceVariation = 0;
    PatternTemplateId patternTemplate = 0;
    std::uint8_t patternVariation = 0;
    GeneratorId generator = GeneratorId::Euclid;
    TrackDestination destination{};
    std::array<TrackVariationState, kVariationCount> variations{};
    std::uint8_t activeVariation = 0;
    std::uint8_t selectedVariation = 0;
    std::uint8_t pendingVariation = kNoPendingVariation;
    StepPage livePage{};
    std::uint8_t muted = 0;

    std::uint8_t activeVariationClamped() const
    {
        return activeVariation > 7 ? 7 : activeVariation;
    }
    std::uint8_t selectedVariationClamped() const
    {
        return selectedVariation > 7 ? 7 : selectedVariation;
    }
    TrackVariationState& active() { return variations[activeVariationClamped()]; }
    const TrackVariationState& active() const { return variations[activeVariationClamped()]; }
    TrackVariationState& selected() { return variations[selectedVariationClamped()]; }
    const TrackVariationState& selected() const { return variations[selectedVariationClamped()]; }
    // Edits go to the live page and parameters when the selected variation is the active one.
    bool isLive() const { return selectedVariationClamped() == activeVariationClamped(); }
};

struct EngineState
{
    std::array<TrackState, kTrackCount> tracks{};
    std::array<std::array<std::uint8_t, kTrackCount>, kSceneCount> scenes{};
    std::array<std::uint8_t, kTrackCount> sampleSlot{};
    std::int32_t tempo = 120;
    std::int32_t swing = 0;
    std::int32_t master = 80;
    std::uint8_t currentScene = 0;
    ButtonMode buttonMode = ButtonMode::Select;
    KnobMode knobMode = KnobMode::Voice;
    std::uint8_t keyboardLocked = 0;
    std::uint8_t lockedTrack = 0;

    EngineState();
};

static_assert (std::is_trivially_copyable_v<EngineState>);

// Resets every track's variations to the defaults, active and selected 0, nothing pending.
void initializeTrackVariations (EngineState& state);
} // namespace quor
