#pragma once

#include <cstdint>

namespace quor::core
{

// Which position of a track a slot occupies. Only the two values below occur; lookups treat
// any non-zero kind as an effect.
enum class SlotKind : std::int32_t
{
    Voice = 0,
    Fx = 1
};

// Addresses one slot of a track: its voice, or one effect of its chain. Passed by value
// everywhere (commands, host keys, snapshot entries). fxIndex means something only for Fx and
// is 0 whenever the model itself selects a voice.
struct SlotSelection
{
    SlotKind kind = SlotKind::Voice;
    std::int32_t fxIndex = 0;

    bool operator== (const SlotSelection&) const = default;
};

} // namespace quor::core
