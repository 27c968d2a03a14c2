/*
 * Render writes nothing to the outputs, and reset and resetTrack change nothing, because the bank
 * holds no voice state.
 */
#include "quor/SoundMachineRenderBank.h"

namespace quor
{
void SoundMachineRenderBank::render (const EngineState&, const EngineOutputBlock&, float* const*,
                                     unsigned, double)
{
}

void SoundMachineRenderBank::reset() {}

void SoundMachineRenderBank::resetTrack (std::uint8_t) {}
} // namespace quor
