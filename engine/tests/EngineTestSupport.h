#pragma once

// Offline rendering helpers shared by the engine tests and benchmark.

#include "quor/Engine.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <tuple>
#include <vector>

namespace quor::test
{
struct RenderedNote
{
    std::uint64_t sample = 0; // absolute note-on sample
    std::uint8_t track = 0;
    std::uint8_t step = 0;
    std::uint8_t note = 0;
    std::uint8_t velocity = 0;
    std::uint32_t length = 0;
    std::uint8_t accent = 0;
    std::uint32_t blockOffset = 0; // offset within the block it was emitted in

    auto key() const { return std::tie (sample, track, step, note, velocity, length, accent); }
    bool operator<(const RenderedNote& o) const { return key() < o.key(); }
    bool operator== (const RenderedNote& o) const { return key() == o.key(); }
};

struct RenderedNoteOff
{
    std::uint64_t endSample = 0;
    std::uint8_t track = 0;
    std::uint8_t note = 0;

    auto key() const { return std::tie (endSample, track, note); }
    bool operator<(const RenderedNoteOff& o) const { return key() < o.key(); }
    bool operator== (const RenderedNoteOff& o) const { return key() == o.key(); }
};

struct Rendering
{
    std::vector<RenderedNote> notes;       // sorted
    std::vector<RenderedNoteOff> noteOffs; // sorted
    int mostNotesInOneBlock = 0;
};

std::unique_ptr<Engine> makeEngine();

// Presses play and renders totalSamples in blocks whose sizes nextBlockSize gives.
Rendering render (Engine& engine, std::uint64_t totalSamples, double sampleRate,
                  const std::function<unsigned()>& nextBlockSize);
Rendering renderFixed (Engine& engine, std::uint64_t totalSamples, double sampleRate,
                       unsigned blockSize);

// Sixteen busy tracks: every machine and generator, several divisions, repeats, swing,
// probability, velocity spread and pitch spread; tempo 123 so that step lengths are not whole.
void configureBusyPattern (Engine& engine);

void setMachine (Engine& engine, int track, SequencerMachineKind machine);
void setStep (TrackState& track, int step, StepState s);
} // namespace quor::test
