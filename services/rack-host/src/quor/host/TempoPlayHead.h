#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>

namespace quor::host
{

// The play head every hosted plug-in is given: 4/4, always playing, at the tempo the interface
// sets. The audio thread advances the sample position once per block; plug-ins read it from
// their own processing, so every field is atomic.
class TempoPlayHead final : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override;

    std::atomic<double> bpm{ 120.0 };
    std::atomic<double> sampleRate{ 44100.0 };
    std::atomic<std::int64_t> samplePosition{ 0 };
};

} // namespace quor::host
