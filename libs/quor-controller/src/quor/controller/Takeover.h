#pragma once

#include "quor/controller/ControllerProfile.h"
#include "quor/core/SlotSelection.h"

#include <cstdint>
#include <optional>
#include <string>

// Takeover: how a hardware control moves a parameter without making it jump.
//
// An absolute control sends positions 0..127 while the parameter keeps the value the rack
// model holds. With scaled takeover the first position received after a control is pointed at
// a parameter only records where the control is; every later movement moves the parameter by
// the same fraction of its remaining range as the control moved of its remaining travel, so
// control and parameter reach 0 and 127 (value 0 and 1) together.
//
// Pure functions over a small per-binding state; the caller keeps one state per (device index,
// binding index) and touches nothing else. Safe from any thread for distinct states.

namespace quor::controller
{

// The parameter a binding currently controls.
struct ParameterTargetIdentity
{
    std::int32_t track = 0;
    core::SlotSelection slot;
    std::string paramId; // compared byte-wise

    bool operator== (const ParameterTargetIdentity&) const = default;
};

struct BindingTakeoverState
{
    ParameterTargetIdentity target;
    bool hasTarget = false;
    std::int32_t lastCc = 0; // the last position received, 0..127
    bool hasLastCc = false;
};

// The parameter value after the control moved from oldPosition to newPosition, given the
// parameter's current normalised value. Always within 0..1.
float scaledTakeover (float value, int oldPosition, int newPosition) noexcept;

// Feeds one position of the control. Returns the value to send to the parameter, or nothing
// while the control is only being picked up: on the first position, and on the first position
// after the binding was pointed at another parameter. `value` is the parameter's current
// normalised value as the rack model holds it.
std::optional<float> applyTakeover (BindingTakeoverState& state,
                                    const ParameterTargetIdentity& target, int position,
                                    float value);

// The signed step a relative control sent; 0 for the absolute mode and unknown modes.
std::int32_t decodeRelative (ValueMode mode, int raw) noexcept;

} // namespace quor::controller
