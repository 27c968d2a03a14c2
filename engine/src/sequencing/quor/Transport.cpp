#include "quor/Transport.h"

#include <algorithm>
#include <cmath>

namespace quor
{
void TransportClock::setTempo (double t)
{
    if (t > 1.0 && t < 400.0)
        tempo = t;
}

void TransportClock::reset (std::uint64_t position)
{
    samplePosition = position;
    beatPosition = 0.0;
}

void TransportClock::processSamples (unsigned n, double sampleRate)
{
    if (!(sampleRate > 0.0))
        return;
    samplePosition += n;
    beatPosition += static_cast<double> (n) * tempo / 60.0 / sampleRate;
}

double exactDivisionSamples (int division, double tempo, double sampleRate)
{
    if (!(tempo > 0.0) || !(sampleRate > 0.0))
        return 0.0;
    // Written as one product over one product so that halving the division gives exactly
    // twice the length: 1/8 and 1/16 tracks then round to the same boundaries.
    const int d = std::clamp (division, 0, 6);
    return (sampleRate * 240.0) / (tempo * static_cast<double> (1 << d));
}

std::uint64_t divisionSamples (int division, double tempo, double sampleRate)
{
    const double exact = exactDivisionSamples (division, tempo, sampleRate);
    if (!(exact > 0.0))
        return 1;
    return std::max<std::uint64_t> (1, static_cast<std::uint64_t> (std::llround (exact)));
}
} // namespace quor
