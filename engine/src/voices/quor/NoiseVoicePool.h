#pragma once

// NOISE: the filtered-noise percussion pool (12 voices), summed to mono.
//
// A voice shapes white, pink or brown noise with three one-pole filters into a body and adds a
// short white "snap" at the attack, both with their own decays; the hat, perc, tick and texture
// roles pick their own blend, snap and filter offsets. The noise is seeded from the note and a
// per-pool start counter, so the same notes in the same order always sound the same.
// Audio thread.

#include "quor/VoicePool.h"

namespace quor
{
struct NoiseVoice
{
    bool active = false;
    std::uint8_t track = 0;
    std::uint8_t role = 0;
    std::uint8_t colour = 0; // 0 white, 1 pink, 2 brown
    std::uint32_t random = 0;
    float level = 0.0f, decay = 0.0f;
    float snap = 0.0f, snapDecay = 0.0f;
    float pink = 0.0f, brown = 0.0f;
    float filter1 = 0.0f, filter2 = 0.0f, filter3 = 0.0f;
    float coef1 = 0.0f, coef2 = 0.0f, coef3 = 0.0f;
    float noiseGain = 2.5f, bodyGain = 1.0f, bodyScale = 1.0f, drive = 0.0f, outputGain = 0.75f;
};

class NoiseVoicePool : public VoicePool<NoiseVoice, 12>
{
public:
    void startVoice (const EngineState& state, const NoteEvent& note, double sampleRate);
    void render (const EngineState& state, std::span<const NoteEvent> notes, float* const* out,
                 unsigned n, double sampleRate);

    // Every voice inactive, the steal counter and the seed counter at 0: a restarted transport
    // plays the same noise again.
    void reset();

    // The xorshift step of the noise (0 becomes 0x6D2B79F5, so the state never sticks at 0).
    static std::uint32_t nextRandom (std::uint32_t x);
    static std::uint32_t seedFor (const NoteEvent& note, std::uint32_t counter);

private:
    std::uint32_t counter_ = 0;
};
} // namespace quor
