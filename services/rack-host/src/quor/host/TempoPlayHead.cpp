/*
 * Builds a 4/4, always-playing position from the three atomics, loading each one once.
 */
#include "quor/host/TempoPlayHead.h"

namespace quor::host
{

juce::Optional<juce::AudioPlayHead::PositionInfo> TempoPlayHead::getPosition() const
{
    const auto position = samplePosition.load();
    const auto rate = sampleRate.load();
    const auto tempo = bpm.load();
    // A rate of 0 gives time 0 rather than a division by it.
    const auto seconds = rate > 0.0 ? (double) position / rate : 0.0;

    PositionInfo info;
    info.setTimeSignature (juce::AudioPlayHead::TimeSignature{ 4, 4 });
    info.setTimeInSamples (position);
    info.setTimeInSeconds (seconds);
    // Counts the quarter notes gone by: 2 s at 120 bpm give 4.
    info.setPpqPosition (seconds * tempo / 60.0);
    info.setBpm (tempo);
    info.setIsPlaying (true);
    return info;
}

} // namespace quor::host
