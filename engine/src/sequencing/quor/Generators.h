#pragma once

// The Generator machine: three algorithms chosen by a track's generator id.
//
// EUCLID is a Euclidean rhythm with its own parameters; TURING a looping 16-cell random register
// that slowly mutates and gives rhythm and pitch; WALK a seeded random walk over scale degrees.
// Parameter values live in the track's generator block; the per-track runtime (loop count,
// register, walk position) is owned by the engine. Audio thread.

#include "quor/EngineOutput.h"
#include "quor/EngineSnapshot.h"
#include "quor/EngineState.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace quor
{
enum class GeneratorParamType : std::uint8_t
{
    Integer = 0,
    OptionList = 1,
    OnOff = 2,
    Seed = 3,
};

struct GeneratorParamDescriptor
{
    // Low byte: generator parameter number; next byte: its GeneratorParamType.
    std::uint32_t id = 0;
    std::int32_t min = 0;
    std::int32_t max = 0;
    std::int32_t defaultValue = 0;
    std::int32_t step = 1;
    std::uint32_t display = 0;
    std::array<std::string_view, 24> options{};
    std::uint8_t optionCount = 0;
    std::uint8_t usesTrackParam = 0;
    ParamId trackParam = 0;
    std::string_view label;

    GeneratorParamType type() const { return static_cast<GeneratorParamType> ((id >> 8) & 0xFFu); }
};

struct GeneratorAlgorithmDescriptor
{
    GeneratorId id = GeneratorId::Euclid;
    std::array<GeneratorParamDescriptor, kGeneratorParamCount> params{};
};

struct GeneratorPresentationEntry
{
    std::uint8_t position = 0;
    std::string_view label;
    std::string_view shortLabel;
    std::uint8_t display = 0; // 0 number, 1 percent
};

struct GeneratorPresentation
{
    GeneratorId id = GeneratorId::Euclid;
    std::string_view pageName;
    std::array<GeneratorPresentationEntry, kGeneratorParamCount> entries{};
    std::uint8_t entryCount = 0;
};

extern const std::array<GeneratorAlgorithmDescriptor, kGeneratorCount> kGeneratorAlgorithms;
extern const std::array<GeneratorPresentation, kGeneratorCount> kGeneratorPresentations;

// Positions of the values in each generator's row of the generator block.
namespace genpos
{
constexpr int EuclidSteps = 0, EuclidPulses = 1, EuclidRotate = 2, EuclidSeed = 7;
constexpr int TuringLength = 0, TuringDensity = 1, TuringMutate = 2, TuringLock = 3,
              TuringRotate = 4, TuringRange = 5, TuringSeed = 7;
constexpr int WalkStart = 0, WalkRange = 1, WalkStep = 2, WalkBias = 3, WalkMode = 4,
              WalkReturn = 5, WalkSeed = 7;
} // namespace genpos

struct GeneratorRuntimeState
{
    std::int32_t loopCount = 0;
    std::uint8_t lastStep = 0;
    std::uint8_t started = 0;
    std::array<std::uint8_t, 16> cells{};
    std::uint32_t registerSeed = 0xFFFFFFFFu;
    std::int32_t walkPosition = 0;

    void clear() { *this = GeneratorRuntimeState{}; }
};

// The row of a generator id (1..3), or none.
const GeneratorAlgorithmDescriptor* findGeneratorAlgorithm (GeneratorId id);
const GeneratorPresentation* findGeneratorPresentation (GeneratorId id);

// TURING: LENGTH clamped to 1..16; EUCLID: STEPS, at least 1; otherwise 16.
int generatorLoopLength (const TrackState& track);

// The TURING register freshly built from a seed.
std::array<std::uint8_t, 16> buildTuringRegister (std::uint32_t seed);

class GeneratorProcessor
{
public:
    bool processStep (std::uint8_t track, const TrackState& state, GeneratorRuntimeState& rt,
                      const StepBoundaryInfo& info, EngineOutputBlock& out);

    // The 16-step preview of the live generator: on flags, playhead and firing marks.
    static void fillPatternPreview (const TrackState& state, const GeneratorRuntimeState& rt,
                                    const TrackSnapshot& track, SequencerPanelSnapshot& panel);
};
} // namespace quor
