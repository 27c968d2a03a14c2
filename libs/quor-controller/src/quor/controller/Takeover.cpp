/*
 * Implements scaled takeover and relative decoding as free functions: applyTakeover keeps the
 * target and the last position in the caller's state, and scaledTakeover picks scaleDown or
 * scaleUp by direction.
 */
#include "quor/controller/Takeover.h"

#include <algorithm>
#include <cmath>

namespace quor::controller
{
namespace
{
float clampUnit (float v) noexcept
{
    return std::clamp (v, 0.0f, 1.0f);
}

// Moving down scales the value by new / old, so both reach 0 together.
float scaleDown (float v, int oldPosition, int newPosition) noexcept
{
    // Guards the division; from position 0, a downward move can only give 0.
    if (oldPosition <= 0)
        return 0.0f;

    const auto ratio = (float) (newPosition - oldPosition) / (float) oldPosition;
    // v + ratio·v equals v·new/old, so 0.5 moving from 64 to 32 gives 0.25.
    return clampUnit (std::fma (ratio, v, v));
}

// Moving up closes the same fraction of the value's distance to 1 as the position closed of
// its distance to 127.
float scaleUp (float v, int oldPosition, int newPosition) noexcept
{
    // Position 127 has no travel left upward, so the value goes to 1 without dividing by zero.
    if (oldPosition > 126)
        return 1.0f;

    const auto ratio = (float) (newPosition - oldPosition) / (float) (127 - oldPosition);
    return clampUnit (std::fma (ratio, 1.0f - v, v));
}

void pickUp (BindingTakeoverState& state, int position)
{
    state.lastCc = position;
    state.hasLastCc = true;
}
} // namespace

float scaledTakeover (float value, int oldPosition, int newPosition) noexcept
{
    const auto v = clampUnit (value);

    if (newPosition == oldPosition)
        return v;

    return newPosition < oldPosition ? scaleDown (v, oldPosition, newPosition)
                                     : scaleUp (v, oldPosition, newPosition);
}

std::optional<float> applyTakeover (BindingTakeoverState& state,
                                    const ParameterTargetIdentity& target, int position,
                                    float value)
{
    // A new or changed target only records the position, so the parameter never jumps to wherever
    // the control happens to be.
    if (!state.hasTarget || !(state.target == target))
    {
        state.target = target;
        state.hasTarget = true;
        pickUp (state, position);
        return std::nullopt;
    }

    if (!state.hasLastCc)
    {
        pickUp (state, position);
        return std::nullopt;
    }

    const auto result = scaledTakeover (value, state.lastCc, position);
    // The position advances even when unchanged, so the next movement scales from here.
    state.lastCc = position;
    return result;
}

std::int32_t decodeRelative (ValueMode mode, int raw) noexcept
{
    switch (mode)
    {
        case ValueMode::RelativeTwosComplement:
            return raw >= 64 ? raw - 128 : raw;
        case ValueMode::RelativeSignMagnitude:
            // Sign-magnitude: 65 decodes to -1 and 127 to -63.
            return raw < 64 ? raw : 64 - raw;
        case ValueMode::RelativeOffset64:
            return raw - 64;
        case ValueMode::Absolute:
        default:
            return 0;
    }
}

} // namespace quor::controller
