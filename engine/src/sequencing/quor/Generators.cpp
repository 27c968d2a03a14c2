/*
 * Defines the parameter and presentation tables of the three generators and runs them one step at
 * a time. GeneratorProcessor::processStep first updates the per-track runtime's loop tracking,
 * then dispatches on the track's generator id. EUCLID, TURING or WALK each reads its row of the
 * generator block at genpos positions and pushes at most one trigger. The runtime persists between
 * steps: the loop count from wraps, the TURING register and the seed it was built from, and the
 * WALK position. fillPatternPreview derives on flags from the same rules without changing the
 * runtime.
 */
#include "quor/Generators.h"

#include "quor/Pitch.h"
#include "quor/SequencerMachines.h"

#include <algorithm>

namespace quor
{
namespace
{
// Packs the parameter number into the low byte and the type into the next one, matching
// GeneratorParamDescriptor::type(); for example, number 17 as OptionList gives 0x111.
constexpr std::uint32_t gid (int number, GeneratorParamType type)
{
    return (static_cast<std::uint32_t> (type) << 8) | static_cast<std::uint32_t> (number);
}

using T = GeneratorParamType;

constexpr GeneratorParamDescriptor integer (int number, std::string_view label, int min, int max,
                                            int def)
{
    GeneratorParamDescriptor d;
    d.id = gid (number, T::Integer);
    d.min = min;
    d.max = max;
    d.defaultValue = def;
    d.label = label;
    return d;
}

constexpr GeneratorParamDescriptor onOff (int number, std::string_view label)
{
    // A 0..1 integer with default 0 whose id carries the OnOff type instead of Integer.
    auto d = integer (number, label, 0, 1, 0);
    d.id = gid (number, T::OnOff);
    return d;
}

constexpr GeneratorParamDescriptor seed()
{
    // Every generator's seed is parameter number 4 with the Seed type and range 0..9999, although
    // it sits at slot 7 of each row.
    auto d = integer (4, "SEED", 0, 9999, 0);
    d.id = gid (4, T::Seed);
    return d;
}

// The PROB knob of every generator edits the track's PROB.
constexpr GeneratorParamDescriptor trackProb()
{
    // Keeps the Integer type but is flagged to edit the track's Prob parameter, so the value is
    // shared by all three generators.
    auto d = integer (8, "PROB", 0, 100, 100);
    d.usesTrackParam = 1;
    d.trackParam = param::Prob;
    return d;
}

constexpr GeneratorParamDescriptor walkMode()
{
    // Option indices 0..3 line up with the mode constants below; CONT (0) has no constant and gets
    // the clamping branch of walkBoundary.
    auto d = integer (17, "MODE", 0, 3, 0);
    d.id = gid (17, T::OptionList);
    d.options = { "CONT", "LOOP", "PONG", "WRAP" };
    d.optionCount = 4;
    return d;
}

// Each tag is mixed into a different hash so that streams drawn from the same seed differ from
// each other.
constexpr std::uint32_t kTagTrng = hashing::tag ("TRNG");
constexpr std::uint32_t kTagMuta = hashing::tag ("MUTA");
constexpr std::uint32_t kTagCell = hashing::tag ("CELL");
constexpr std::uint32_t kTagStrp = hashing::tag ("STRP");
constexpr std::uint32_t kTagWalk = hashing::tag ("WALK");

constexpr int kWalkLoop = 1;
constexpr int kWalkPong = 2;
constexpr int kWalkWrap = 3;
} // namespace

// The array is indexed by generator id minus 1, and each row's eight descriptors follow the genpos
// slot order, e.g. SEED last at slot 7. Like parameters share numbers across generators: ROTATE is
// 3 and RANGE is 13.
const std::array<GeneratorAlgorithmDescriptor, kGeneratorCount> kGeneratorAlgorithms{ {
    { GeneratorId::Euclid,
      { integer (1, "STEPS", 1, 64, 16), integer (2, "PULSES", 0, 64, 4),
        integer (3, "ROTATE", -63, 63, 0), integer (5, "ACCENT", 0, 0, 0),
        integer (6, "REPEAT", 0, 0, 0), integer (7, "GATE", 0, 0, 0), trackProb(), seed() } },
    { GeneratorId::Turing,
      { integer (9, "LENGTH", 1, 16, 8), integer (10, "DENSITY", 0, 100, 50),
        integer (11, "MUTATE", 0, 100, 0), onOff (12, "LOCK"), integer (3, "ROTATE", -15, 15, 0),
        integer (13, "RANGE", 1, 24, 7), trackProb(), seed() } },
    { GeneratorId::Walk,
      { integer (14, "START", 0, 24, 0), integer (13, "RANGE", 1, 24, 7),
        integer (15, "STEP", 1, 12, 2), integer (16, "BIAS", -50, 50, 0), walkMode(),
        integer (18, "RETURN", 0, 100, 25), trackProb(), seed() } },
} };

// Positions 0..7 mirror the algorithm rows; the last field of each entry is 1 for values shown as
// percent.
const std::array<GeneratorPresentation, kGeneratorCount> kGeneratorPresentations{ {
    { GeneratorId::Euclid,
      "EUCLID",
      { { { 0, "STEPS", "STEPS", 0 },
          { 1, "PULSES", "PULSES", 0 },
          { 2, "ROTATE", "ROT", 0 },
          { 3, "ACCENT", "ACCENT", 0 },
          { 4, "REPEAT", "REPEAT", 0 },
          { 5, "GATE", "GATE", 1 },
          { 6, "PROB", "PROB", 1 },
          { 7, "SEED", "SEED", 0 } } },
      8 },
    { GeneratorId::Turing,
      "TURING",
      { { { 0, "LENGTH", "LENGTH", 0 },
          { 1, "DENSITY", "DENS", 1 },
          { 2, "MUTATE", "MUTATE", 1 },
          { 3, "LOCK", "LOCK", 0 },
          { 4, "ROTATE", "ROT", 0 },
          { 5, "RANGE", "RANGE", 0 },
          { 6, "PROB", "PROB", 1 },
          { 7, "SEED", "SEED", 0 } } },
      8 },
    { GeneratorId::Walk,
      "WALK",
      { { { 0, "START", "START", 0 },
          { 1, "RANGE", "RANGE", 0 },
          { 2, "STEP", "STEP", 0 },
          { 3, "BIAS", "BIAS", 1 },
          { 4, "MODE", "MODE", 0 },
          { 5, "RETURN", "RETURN", 1 },
          { 6, "PROB", "PROB", 1 },
          { 7, "SEED", "SEED", 0 } } },
      8 },
} };

// Ids 1..kGeneratorCount map to index id - 1; any other id, including 0, gives nullptr.
const GeneratorAlgorithmDescriptor* findGeneratorAlgorithm (GeneratorId id)
{
    const auto i = static_cast<int> (id);
    return i >= 1 && i <= kGeneratorCount ? &kGeneratorAlgorithms[static_cast<std::size_t> (i - 1)]
                                          : nullptr;
}

const GeneratorPresentation* findGeneratorPresentation (GeneratorId id)
{
    const auto i = static_cast<int> (id);
    return i >= 1 && i <= kGeneratorCount
               ? &kGeneratorPresentations[static_cast<std::size_t> (i - 1)]
               : nullptr;
}

namespace
{
// Expects an id in 1..3; the row index is id - 1 with no range check.
const GeneratorParamRow& rowOf (const TrackState& track, GeneratorId id)
{
    return track.generatorParams[static_cast<std::size_t> (static_cast<int> (id) - 1)];
}

// The result lies in 0..m-1 for positive m, e.g. mathMod(-3, 8) = 5 where plain % would give -3.
std::int64_t mathMod (std::int64_t a, std::int64_t m)
{
    return ((a % m) + m) % m;
}
} // namespace

int generatorLoopLength (const TrackState& track)
{
    switch (track.generator)
    {
        case GeneratorId::Turing:
            return std::clamp (rowOf (track, GeneratorId::Turing)[genpos::TuringLength], 1, 16);
        case GeneratorId::Euclid:
            return std::max (rowOf (track, GeneratorId::Euclid)[genpos::EuclidSteps], 1);
        default:
            return 16;
    }
}

// Each cell is hashed from the seed and its index, so the same seed always rebuilds the same
// register.
std::array<std::uint8_t, 16> buildTuringRegister (std::uint32_t seed)
{
    std::array<std::uint8_t, 16> cells{};
    for (std::uint32_t i = 0; i < 16; ++i)
        cells[i] = static_cast<std::uint8_t> (
            lowbias32 ((seed * hashing::kGolden) ^ kTagTrng ^ (i * hashing::kMul2)) & 0xFFu);
    return cells;
}

namespace
{
// Returns true when the loop wrapped since the previous step; marks the runtime started.
bool trackLoop (GeneratorRuntimeState& rt, std::uint8_t step)
{
    // A wrap is any step that does not increase, e.g. 14, 15, 0 counts one loop at 0. The first
    // call resets the count and reports no wrap.
    bool wrapped = false;
    if (rt.started)
    {
        wrapped = step <= rt.lastStep;
        if (wrapped)
            ++rt.loopCount;
    }
    else
    {
        rt.started = 1;
        rt.loopCount = 0;
    }
    rt.lastStep = step;
    return wrapped;
}

// Each cell rolls 0..99 from the seed, loop count and index, and gets a new value when the roll is
// below MUTATE. MUTATE 100 therefore replaces every cell and 0 none, and mixing in the loop count
// makes each loop draw new rolls.
void mutateTuringRegister (GeneratorRuntimeState& rt, std::uint32_t seed, std::int32_t mutate)
{
    const auto loop = static_cast<std::uint32_t> (rt.loopCount);
    for (std::uint32_t i = 0; i < 16; ++i)
    {
        const auto roll =
            lowbias32 ((seed ^ (loop * hashing::kMul3)) ^ kTagMuta ^ (i * hashing::kMul4)) % 100;
        if (static_cast<std::int64_t> (roll) < mutate)
            rt.cells[i] = static_cast<std::uint8_t> (
                lowbias32 ((seed ^ (loop * hashing::kMul5)) ^ kTagCell ^ (i * hashing::kMul7)) &
                0xFFu);
    }
}

bool processEuclid (std::uint8_t track, const TrackState& state, const StepBoundaryInfo& info,
                    EngineOutputBlock& out)
{
    // The pattern is rebuilt each step from the row, so edits apply at once; the step wraps at the
    // pattern length, e.g. step 19 with 16 steps reads hit 3.
    const auto& row = rowOf (state, GeneratorId::Euclid);
    const auto pattern = EuclideanMachine::generate (
        row[genpos::EuclidSteps], row[genpos::EuclidPulses], row[genpos::EuclidRotate]);
    const auto i = info.step % pattern.steps;
    if (pattern.hits[static_cast<std::size_t> (i)])
    {
        auto trigger = makeTrigger (track, static_cast<std::uint8_t> (i), info);
        trigger.seed = static_cast<std::uint32_t> (row[genpos::EuclidSeed]);
        out.triggers.push (trigger);
    }
    return true;
}

bool processTuring (std::uint8_t track, const TrackState& state, GeneratorRuntimeState& rt,
                    bool wasStarted, bool wrapped, const StepBoundaryInfo& info,
                    EngineOutputBlock& out)
{
    const auto& row = rowOf (state, GeneratorId::Turing);
    const auto seed = static_cast<std::uint32_t> (row[genpos::TuringSeed]);
    // The register is rebuilt on the first step or when SEED changes. Because of the else, a
    // rebuilding step never also mutates, and mutation needs a wrap, LOCK off and MUTATE above 0.
    if (!wasStarted || seed != rt.registerSeed)
    {
        rt.cells = buildTuringRegister (seed);
        rt.registerSeed = seed;
    }
    else if (wrapped && row[genpos::TuringLock] == 0 && row[genpos::TuringMutate] > 0)
    {
        mutateTuringRegister (rt, seed, row[genpos::TuringMutate]);
    }

    // l is the position within the loop, and ROTATE shifts which cell it reads, e.g. LENGTH 8,
    // ROTATE -1 and step 0 read cell 7.
    const std::int64_t length = std::clamp (row[genpos::TuringLength], 1, 16);
    const std::int64_t l = info.step % length;
    const auto position = mathMod (row[genpos::TuringRotate] + l, length);
    const std::int64_t v = rt.cells[static_cast<std::size_t> (position)];
    // Maps a cell 0..255 to 0..99 and fires only below DENSITY, so DENSITY 0 is silent and 100
    // fires every step.
    if (v * 100 / 256 >= row[genpos::TuringDensity])
        return true;

    // The trigger's step is the position within the loop, not the absolute step.
    auto trigger = makeTrigger (track, static_cast<std::uint8_t> (l), info);
    trigger.seed = seed;
    trigger.hasPitch = 1;
    // Scales the cell to a degree in 0..RANGE, e.g. cell 128 with RANGE 7 gives 128 * 7 / 255 = 3.
    const auto degree = v * static_cast<std::int64_t> (row[genpos::TuringRange]) / 255;
    trigger.pitch = scaleDegreeToNote (
        static_cast<int> (std::clamp<std::int64_t> (degree, INT32_MIN, INT32_MAX)), state.params);
    out.triggers.push (trigger);
    return true;
}

// PONG reflects with period 2 * span, e.g. for 0..7 b = 9 gives 14 - 9 = 5 and b = -1 gives 1.
// WRAP wraps over hi - lo + 1 values, e.g. 9 becomes 1. CONT and LOOP clamp.
std::int64_t walkBoundary (std::int64_t b, std::int64_t lo, std::int64_t hi, int mode)
{
    if (mode == kWalkPong)
    {
        if (lo >= hi)
            return lo;
        const std::int64_t span = hi - lo;
        std::int64_t x = mathMod (b - lo, 2 * span);
        if (x > span)
            x = 2 * span - x;
        return lo + x;
    }
    if (mode == kWalkWrap)
        return lo + mathMod (b - lo, hi - lo + 1);
    return std::clamp (b, lo, hi);
}

bool processWalk (std::uint8_t track, const TrackState& state, GeneratorRuntimeState& rt,
                  bool wasStarted, bool wrapped, const StepBoundaryInfo& info,
                  EngineOutputBlock& out)
{
    const auto& row = rowOf (state, GeneratorId::Walk);
    const int mode = std::clamp (row[genpos::WalkMode], 0, 3);
    const std::int64_t start = row[genpos::WalkStart];
    const std::int64_t range = row[genpos::WalkRange];
    const std::int64_t bias = row[genpos::WalkBias];
    const auto seed = static_cast<std::uint32_t> (row[genpos::WalkSeed]);
    // The position restarts at START on the first step, and in LOOP mode also on every wrap.
    if (!wasStarted || (wrapped && mode == kWalkLoop))
        rt.walkPosition = static_cast<std::int32_t> (start);

    // LOOP hashes the step alone, so each loop repeats the same moves; other modes add 16 per
    // loop, e.g. step 3 in loop 2 gives p = 35.
    const std::uint32_t p =
        mode == kWalkLoop ? info.step : info.step + 16u * static_cast<std::uint32_t> (rt.loopCount);
    // The band is START plus or minus RANGE, floored at 0, e.g. START 2 and RANGE 7 give 0..9.
    const std::int64_t lo = std::max<std::int64_t> (start - range, 0);
    // A negative range or start would put hi below lo; the walk then stays at lo.
    const std::int64_t hi = std::max (start + range, lo);
    // The stride is drawn from 1..STEP, with STEP below 1 taken as 1.
    const auto strideRange = static_cast<std::uint32_t> (std::max (row[genpos::WalkStep], 1));
    const std::int64_t stride =
        lowbias32 (seed ^ kTagStrp ^ (p * hashing::kMul2)) % strideRange + 1;
    const std::int64_t roll = lowbias32 (seed ^ kTagWalk ^ (p * hashing::kGolden)) % 100;
    // A roll at or above 50 + BIAS moves down, so BIAS 0 is even, +50 always moves up and -50
    // always moves down; BIAS is capped at +50 and anything below -50 forces down.
    const bool down = roll >= 50 + std::min<std::int64_t> (bias, 50) || bias < -50;

    std::int64_t b = rt.walkPosition + (down ? -stride : stride);
    b = walkBoundary (b, lo, hi, mode);
    // RETURN pulls the bounded value toward START by that percent of the distance, truncated, e.g.
    // b 9, START 2 and RETURN 25 give 9 - 7 * 25 / 100 = 8.
    b -= (b - start) * row[genpos::WalkReturn] / 100;
    b = std::clamp<std::int64_t> (b, INT32_MIN, INT32_MAX);
    rt.walkPosition = static_cast<std::int32_t> (b);

    // Fires on every step at the absolute step, with the degree turned into a note through the
    // track's parameters.
    auto trigger = makeTrigger (track, info.step, info);
    trigger.seed = seed;
    trigger.hasPitch = 1;
    trigger.pitch = scaleDegreeToNote (static_cast<int> (b), state.params);
    out.triggers.push (trigger);
    return true;
}
} // namespace

bool GeneratorProcessor::processStep (std::uint8_t track, const TrackState& state,
                                      GeneratorRuntimeState& rt, const StepBoundaryInfo& info,
                                      EngineOutputBlock& out)
{
    // Rejecting a full queue before trackLoop leaves the loop tracking unchanged for the refused
    // step.
    if (out.triggers.full())
        return false;
    // Captured before trackLoop sets started, so the generators see the first call as not started.
    const bool wasStarted = rt.started != 0;
    const bool wrapped = trackLoop (rt, info.step);
    switch (state.generator)
    {
        case GeneratorId::Euclid:
            return processEuclid (track, state, info, out);
        case GeneratorId::Turing:
            return processTuring (track, state, rt, wasStarted, wrapped, info, out);
        case GeneratorId::Walk:
            return processWalk (track, state, rt, wasStarted, wrapped, info, out);
    }
    // An id outside the three pushes nothing but has still advanced the loop tracking.
    return true;
}
void GeneratorProcessor::fillPatternPreview (const TrackState& state,
                                             const GeneratorRuntimeState& rt,
                                             const TrackSnapshot& track,
                                             SequencerPanelSnapshot& panel)
{
    // Steps past a EUCLID or TURING length stay off.
    std::array<bool, kStepsPerPage> on{};
    if (state.generator == GeneratorId::Euclid)
    {
        const auto& row = rowOf (state, GeneratorId::Euclid);
        const auto pattern = EuclideanMachine::generate (
            row[genpos::EuclidSteps], row[genpos::EuclidPulses], row[genpos::EuclidRotate]);
        for (int i = 0; i < kStepsPerPage && i < pattern.steps; ++i)
            on[static_cast<std::size_t> (i)] = pattern.hits[static_cast<std::size_t> (i)];
    }
    else if (state.generator == GeneratorId::Turing)
    {
        const auto& row = rowOf (state, GeneratorId::Turing);
        const auto seed = static_cast<std::uint32_t> (row[genpos::TuringSeed]);
        // With a matching seed the preview shows the live, possibly mutated register; otherwise it
        // shows the register processTuring would build on its next step.
        const auto cells = seed == rt.registerSeed ? rt.cells : buildTuringRegister (seed);
        const std::int64_t length = std::clamp (row[genpos::TuringLength], 1, 16);
        for (std::int64_t i = 0; i < length; ++i)
        {
            const auto cell =
                cells[static_cast<std::size_t> (mathMod (row[genpos::TuringRotate] + i, length))];
            // Applies the same density rule as processTuring, so the preview matches what fires.
            on[static_cast<std::size_t> (i)] = cell * 100 / 256 < row[genpos::TuringDensity];
        }
    }
    else if (state.generator == GeneratorId::Walk)
    {
        // WALK fires on every step, so every step shows on.
        on.fill (true);
    }
    for (int i = 0; i < kStepsPerPage; ++i)
    {
        auto& view = panel.steps[static_cast<std::size_t> (i)];
        view.on = on[static_cast<std::size_t> (i)] ? 1 : 0;
        view.isPlayhead = i == track.stepCounter ? 1 : 0;
        view.isFiring = i == track.firingStep ? 1 : 0;
    }
}
} // namespace quor
