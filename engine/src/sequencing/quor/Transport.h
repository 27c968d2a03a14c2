#pragma once

// The engine's transport clock and the step lengths derived from it.

#include <cstdint>

namespace quor
{
struct TransportClock
{
    double tempo = 120.0;
    std::uint64_t samplePosition = 0;
    double beatPosition = 0.0;

    // Accepted only when 1 < t < 400; otherwise the tempo is kept.
    void setTempo (double t);
    void reset (std::uint64_t position);
    void processSamples (unsigned n, double sampleRate);
};

// The block context the host fills; the engine reads only the sample rate.
struct AudioProcessContext
{
    double sampleRate = 0.0;
    unsigned numSamples = 0;
    std::uint64_t samplePosition = 0;
};

// Samples per step, rounded, never below 1 (1 for a non-positive tempo or rate). Division is
// clamped to 0..6: 0 a whole note, 4 a sixteenth, 6 a sixty-fourth.
std::uint64_t divisionSamples (int division, double tempo, double sampleRate);

// The unrounded step length; step boundaries are placed from it so that tracks on different
// divisions never drift apart. 0 for a non-positive tempo or rate.
double exactDivisionSamples (int division, double tempo, double sampleRate);
} // namespace quor
