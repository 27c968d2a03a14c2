#pragma once

// OSC-1: the oscillator voice pool (32 voices), stereo.
//
// A voice plays one of four waves through a one-pole lowpass and a pan law; the oscillator roles
// replace that with their own designs: the two kicks add a falling pitch envelope, a click and
// soft drive; TECHNO BASS mixes three waves under a filter envelope; DUB CHORD plays a detuned
// three-note stab per channel; ATMOSPHERE and DRONE are slowly moving stereo pads.
// Audio thread.

#include "quor/VoicePool.h"

namespace quor
{
struct Osc1Voice
{
    bool active = false;
    std::uint8_t track = 0;
    std::uint8_t wave = 0; // 0 SIN, 1 TRI, 2 SAW, 3 SQR
    std::uint8_t role = 0;
    float phase = 0.0f, increment = 0.0f;
    float pitchEnv = 0.0f, pitchEnvDecay = 0.0f;
    float level = 0.0f, decay = 0.0f;
    float click = 0.0f, clickDecay = 0.0f;
    float left = 0.0f, right = 0.0f; // filter states
    float coef1 = 0.0f, coef2 = 0.0f;
    float panLeft = 0.0f, panRight = 0.0f;
    float width = 0.0f, detune = 0.0f;
    float phase2 = 0.0f, increment2 = 0.0f;
    float env = 0.0f, envDecay = 0.9995f;
    float drive = 1.0f;
    float lfo = 0.0f, lfoIncrement = 0.0f;
    float triAmount = 0.0f, sawAmount = 0.0f;
};

class Osc1VoicePool : public VoicePool<Osc1Voice, 32>
{
public:
    void startVoice (const EngineState& state, const NoteEvent& note, double sampleRate);
    void render (const EngineState& state, std::span<const NoteEvent> notes, float* const* out,
                 unsigned n, double sampleRate);
};
} // namespace quor
