#pragma once

// The built-in voices' render bank: owns the four voice pools (OSC-1, FM-2OP, NOISE, SAMPLE) and
// the sample pool the SAMPLE voices play from, routes each note-on of a block to the pool of its
// track's sound machine and renders the pools, in that order, adding into output channels 0 and 1.
//
// The pools render only when given both output channels, a positive sample rate and at least one
// sample; otherwise no voice starts. Nothing here allocates, locks or throws while rendering.
// Audio thread, except samplePool(), whose own header says which thread may change it.

#include "quor/EngineOutput.h"
#include "quor/EngineState.h"
#include "quor/FmVoicePool.h"
#include "quor/NoiseVoicePool.h"
#include "quor/Osc1VoicePool.h"
#include "quor/SamplePool.h"
#include "quor/SampleVoicePool.h"

#include <array>
#include <cstdint>

namespace quor
{
class SoundMachineRenderBank
{
public:
    void render (const EngineState& state, const EngineOutputBlock& block, float* const* out,
                 unsigned n, double sampleRate);
    // Every voice of every pool inactive, steal counters 0.
    void reset();
    // Every active voice of the track made inactive.
    void resetTrack (std::uint8_t track);

    int osc1ActiveVoiceCount() const { return osc1_.activeVoiceCount(); }
    int fmActiveVoiceCount() const { return fm_.activeVoiceCount(); }
    int noiseActiveVoiceCount() const { return noise_.activeVoiceCount(); }
    int sampleActiveVoiceCount() const { return sample_.activeVoiceCount(); }

    SamplePool& samplePool() { return samplePool_; }
    const SamplePool& samplePool() const { return samplePool_; }

    // The pools themselves, for inspection while the audio thread does not render.
    const Osc1VoicePool& osc1Pool() const { return osc1_; }
    const FmVoicePool& fmPool() const { return fm_; }
    const NoiseVoicePool& noisePool() const { return noise_; }
    const SampleVoicePool& sampleVoicePool() const { return sample_; }

private:
    using PoolNotes = BoundedList<NoteEvent, kMaxNotesPerBlock>;

    void splitNotes (const EngineState& state, const EngineOutputBlock& block);

    Osc1VoicePool osc1_;
    FmVoicePool fm_;
    NoiseVoicePool noise_;
    SampleVoicePool sample_;
    SamplePool samplePool_;
    std::array<PoolNotes, 4> notes_{}; // by sound machine 1..4
};
} // namespace quor
