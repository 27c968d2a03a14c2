#pragma once

// The step-level machines: at each step boundary of a track (see Engine) the track's machine
// decides whether the step fires and, if so, appends one StepTrigger to the block's list.
//
// No machine keeps state of its own. Every processStep returns false only when the trigger list
// is already full (nothing appended); otherwise true, fired or not. Audio thread.

#include "quor/EngineOutput.h"
#include "quor/EngineState.h"

#include <array>
#include <cstdint>

namespace quor
{
struct EuclideanPattern
{
    std::array<bool, 64> hits{};
    std::int32_t steps = 1;
    std::int32_t pulses = 0;
    std::int32_t rotation = 0;
};

struct EuclideanMachine
{
    // Steps clamped to 1..64, pulses to 0..steps, rotation taken modulo steps; a positive
    // rotation moves the hits later.
    static EuclideanPattern generate (std::int32_t steps, std::int32_t pulses,
                                      std::int32_t rotation);
};

// Notes held for the arpeggiator of one track, oldest first.
struct ArpHeldNoteBuffer
{
    std::array<std::uint8_t, 8> notes{};
    std::array<std::uint8_t, 8> velocities{};
    std::uint8_t count = 0;
    std::uint8_t velocity = 100; // last note-on velocity

    void clear() { *this = ArpHeldNoteBuffer{}; }
};

class ISequencerMachine
{
public:
    virtual ~ISequencerMachine() = default;
    virtual bool processStep (std::uint8_t track, const TrackState& state,
                              const StepBoundaryInfo& info, EngineOutputBlock& out) = 0;
};

class EuclideanSequencerMachine final : public ISequencerMachine
{
public:
    bool processStep (std::uint8_t track, const TrackState& state, const StepBoundaryInfo& info,
                      EngineOutputBlock& out) override;
};

class StepSequencerMachine final : public ISequencerMachine
{
public:
    bool processStep (std::uint8_t track, const TrackState& state, const StepBoundaryInfo& info,
                      EngineOutputBlock& out) override;
};

// Arp modes by ROT value: 0 up, 1 down, 2 up-down, 3 random, 4 (and above) as played.
class ArpSequencerMachine
{
public:
    bool processStep (std::uint8_t track, const TrackState& state, const ArpHeldNoteBuffer& held,
                      const StepBoundaryInfo& info, EngineOutputBlock& out);
};

// A trigger with the common fields set and every override absent.
StepTrigger makeTrigger (std::uint8_t track, std::uint8_t step, const StepBoundaryInfo& info);
} // namespace quor
