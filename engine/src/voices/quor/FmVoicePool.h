#pragma once

// FM-2OP: the two-operator FM voice pool (32 voices), summed to mono.
//
// A sine modulator with feedback drives a sine carrier. FM BASS and BELL PLUCK add a decaying
// extra index for the attack and soft drive; FM BASS also plays an octave down with a sub sine.
// Audio thread.

#include "quor/VoicePool.h"

namespace quor
{
struct FmVoice
{
    bool active = false;
    std::uint8_t track = 0;
    std::uint8_t role = 0;
    float carrierPhase = 0.0f, modulatorPhase = 0.0f, subPhase = 0.0f;
    float carrierIncrement = 0.0f, modulatorIncrement = 0.0f, subIncrement = 0.0f;
    float amplitude = 0.0f, decay = 0.0f;
    float index = 0.0f;
    float extraIndex = 0.0f, extraDecay = 0.9995f;
    float feedback = 0.0f;
    float previousModulator = 0.0f;
    float subMix = 0.0f;
    float drive = 1.0f;
};

class FmVoicePool : public VoicePool<FmVoice, 32>
{
public:
    void startVoice (const EngineState& state, const NoteEvent& note, double sampleRate);
    void render (const EngineState& state, std::span<const NoteEvent> notes, float* const* out,
                 unsigned n, double sampleRate);
};
} // namespace quor
