#pragma once

// The built-in voices' render bank: routes each note-on to the voice pool of its track's sound
// machine and renders the pools into a stereo buffer.
//
// The voice pools are not built yet: this bank renders silence (it leaves the outputs as the
// engine cleared them) and has no active voices. Its interface is the one the engine calls.
// Audio thread.

#include "quor/EngineOutput.h"
#include "quor/EngineState.h"

#include <cstdint>

namespace quor
{
class SoundMachineRenderBank
{
public:
    void render (const EngineState& state, const EngineOutputBlock& block, float* const* out,
                 unsigned n, double sampleRate);
    void reset();
    void resetTrack (std::uint8_t track);

    int osc1ActiveVoiceCount() const { return 0; }
    int fmActiveVoiceCount() const { return 0; }
    int noiseActiveVoiceCount() const { return 0; }
    int sampleActiveVoiceCount() const { return 0; }
};
} // namespace quor
