#pragma once

// SAMPLE: the sample playback pool (32 voices), stereo.
//
// A voice plays a stretch of its track's pool slot (START and LENGTH), resampled by PITCH and by
// the ratio of the sample's rate to the output rate with linear interpolation, through a one-pole
// lowpass per channel. It ends when the stretch runs out or its amplitude decays away.
//
// Voices point into the sample pool, which the message thread may change between blocks, so the
// pool renders only inside a SamplePool::ReadScope: when the scope is refused the block renders
// no sample voice and starts none (that block's SAMPLE notes are lost) and every voice waits as it
// is. Each voice keeps the generation of the slot it started from; at the start of each block a
// voice whose slot has changed since is reset before anything reads through its pointer.
// Audio thread.

#include "quor/SamplePool.h"
#include "quor/VoicePool.h"

namespace quor
{
struct SampleVoice
{
    bool active = false;
    std::uint8_t track = 0;
    std::uint8_t slot = 0;
    std::uint32_t generation = 0;
    const SampleData* sample = nullptr;
    double position = 0.0; // frames
    std::uint32_t end = 0; // first frame not played
    double rate = 1.0;     // frames per output sample
    float amplitude = 0.0f, decay = 0.0f;
    float left = 0.0f, right = 0.0f; // filter states
    float coef = 0.0f;
};

class SampleVoicePool : public VoicePool<SampleVoice, 32>
{
public:
    // Inside a ReadScope of `pool`. Nothing starts when the track's slot holds no sample.
    void startVoice (const EngineState& state, const NoteEvent& note, double sampleRate,
                     const SamplePool& pool);
    void render (const EngineState& state, std::span<const NoteEvent> notes, float* const* out,
                 unsigned n, double sampleRate, const SamplePool& pool);

private:
    void resetVoicesOfChangedSlots (const SamplePool& pool);
};
} // namespace quor
