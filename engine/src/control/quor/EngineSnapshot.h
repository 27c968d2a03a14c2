#pragma once

// The engine state that the interface shows, as one plain fixed-size record.
//
// The audio thread builds one after every block and publishes it through a TripleBufferSnapshot;
// the interface reads the newest. Texts are views of constant tables or of the engine's voice
// index (valid while the engine lives and its index is not replaced). Machine and sound indices
// are 0-based: Euclid 0, Step 1, Generator 2, Arp 3; OSC-1 0, FM-2OP 1, NOISE 2, SAMPLE 3.
//
// The engine also keeps one of these as its own surface state: the live transport flag, the last
// tempo, the beat position and the selected track are read from there.

#include "quor/EngineState.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>

namespace quor
{
struct StepView
{
    std::uint8_t on = 0;
    std::uint8_t isPlayhead = 0;
    std::uint8_t isFiring = 0;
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

struct ParamView
{
    ParamId id = 0;
    std::uint8_t page = 0;
    std::string_view label;
    std::int32_t value = 0;
    std::int32_t min = 0;
    std::int32_t max = 0;
    std::int32_t defaultValue = 0;
    std::uint8_t display = 0;
    std::optional<std::string_view> optionLabel;
};

struct GeneratorSurfaceEntry
{
    std::string_view shortLabel;
    std::int32_t value = 0;
    std::int32_t min = 0;
    std::int32_t max = 0;
    std::int32_t defaultValue = 0;
    std::uint8_t display = 0;
    std::uint8_t type = 0;
    std::uint8_t usesTrackParam = 0;
    std::optional<std::string_view> optionLabel;
};

struct GeneratorSurfaceSnapshot
{
    std::uint8_t generator = 1;
    std::string_view pageName;
    std::array<GeneratorSurfaceEntry, kGeneratorParamCount> entries{};
    std::int32_t loopCount = 0;
};

struct TrackSnapshot
{
    std::uint8_t muted = 0;
    std::uint8_t selected = 0;
    std::uint8_t firing = 0;
    std::uint32_t hue = 0;
    std::int32_t pulses = 4;
    std::int32_t steps = 16;
    std::uint8_t stepCounter = 0;
    std::uint8_t firingStep = 255;
    std::uint8_t firingCountdown = 0;
    std::uint8_t role = 0;
    std::uint8_t style = 0;
    std::uint8_t voiceVariation = 0;
    std::uint8_t patternTemplate = 0;
    std::uint8_t patternVariation = 0;
    std::uint8_t machineIndex = 0;
    std::uint8_t soundIndex = 0;
    std::uint8_t activeVariation = 0;
    std::uint8_t selectedVariation = 0;
    std::uint8_t pendingVariation = 255;
    std::uint8_t usedMask = 1;
    std::uint8_t dirtyMask = 0;
    std::uint8_t contentMask = 0;
    std::uint8_t activePage = 0;
    std::uint8_t pageFirstStep = 0;
    std::uint8_t isStep = 0;
    std::uint16_t pageOnMask = 0;
    TrackDestination destination{};
    std::array<ParamView, kPageAParamCount> params{};
    std::array<ParamView, kSoundParamCount> soundParams{};
};

// The panel part: everything the sequencer panel shows of the selected track.
struct SequencerPanelSnapshot
{
    std::uint8_t panelMachineIndex = 0;
    std::uint8_t panelMachineIndexClamped = 0;
    std::uint8_t patternTemplate = 0;
    std::uint8_t patternVariation = 0;
    std::string_view patternTemplateName;
    std::string_view patternTemplateDescription;
    std::uint8_t activeVariation = 0;
    std::uint8_t selectedVariation = 0;
    std::uint8_t pendingVariation = 255;
    std::uint8_t usedMask = 1;
    std::uint8_t dirtyMask = 0;
    std::uint8_t contentMask = 0;
    std::uint8_t live = 1;
    std::uint8_t editedMachineIndex = 2;
    std::uint8_t activePage = 0;
    std::string_view variationLabel = "A";
    std::uint8_t pageNumber = 1;
    std::uint8_t stepCounter = 0;
    std::uint8_t firingStep = 255;
    std::array<StepView, kStepsPerPage> steps{};
    GeneratorSurfaceSnapshot generator{};
    std::uint8_t pageCount = 1;
    std::uint8_t counterPage = 0;
    std::uint8_t counterStep = 0;
    std::array<std::uint16_t, kMaxPages> pageMasks{};
    std::uint8_t voiceSoundIndex = 0;
    std::uint8_t voiceSoundIndexClamped = 0;
    std::uint8_t role = 0;
    std::uint8_t family = 0;
    std::uint8_t style = 0;
    std::uint8_t voiceVariation = 0;
    std::string_view familyName;
    std::string_view voiceName;
    std::string_view styleName;
    std::string_view roleDescription;
    std::string_view samplePath;
    std::int32_t sampleId = 0;
    std::int32_t familyPosition = 0;
    std::uint8_t reserved = 0;
};

struct EngineSnapshot
{
    std::uint8_t playing = 0;
    std::uint8_t auxFlag = 0;
    double tempo = 120.0;
    std::int32_t swing = 0;
    std::int32_t master = 80;
    double beatPosition = 0.0;
    std::int32_t selectedTrack = 0;
    std::int32_t panelTrack = 0;
    std::uint8_t paramPageB = 0;
    std::uint8_t buttonMode = 0;
    std::uint8_t knobMode = 0;
    std::uint8_t shiftHeld = 0;
    std::uint32_t keyboardTargetTrack = 0;
    std::uint8_t keyboardLocked = 0;
    std::uint8_t machineIndex = 0;
    std::uint8_t soundIndex = 0;
    SequencerPanelSnapshot panel{};
    std::array<TrackSnapshot, kTrackCount> tracks{};
};

static_assert (std::is_trivially_copyable_v<EngineSnapshot>);

// 0-based indices as the snapshot shows them (any other value 0).
std::uint8_t machineIndexOf (SequencerMachineKind machine);
std::uint8_t soundIndexOf (SoundMachineId sound);
} // namespace quor
