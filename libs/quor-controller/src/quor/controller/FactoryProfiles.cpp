/*
 * Builds the two factory controller profiles as plain data: small helpers fill in the fields
 * shared by every pad or knob binding, and each maker appends bindings in a fixed order, since a
 * binding's position in `bindings` is its binding index. The MiniLab 3 gets indices 0..15 for
 * pads, 16..23 for encoders and 24..27 for faders; the Launch Control XL 3 gets 0..7 and 8..15 for
 * its encoder rows and 16..23 for its bottom buttons.
 */
#include "quor/controller/FactoryProfiles.h"

#include <array>

namespace quor::controller
{
namespace
{
// Carried unchanged into the action of every pad and bottom-button binding; macro rows use 0.
constexpr std::int32_t kPadExtra = 2;

ControlBinding noteBinding (std::int32_t note, std::int32_t action, std::int32_t target)
{
    // Pads sit on surface 1 and channel 10, keep the absolute value mode and never fire on zero.
    return { .surface = 1,
             .messageType = message_type::kNote,
             .channel = 10,
             .number = note,
             .action = action,
             .extra = kPadExtra,
             .target = target };
}

ControlBinding ccBinding (std::int32_t surface, std::int32_t controller, std::int32_t action,
                          std::int32_t extra, std::int32_t target, bool fireOnZero = false)
{
    // Every controller binding listens on channel 1 and keeps the absolute value mode.
    return { .surface = surface,
             .messageType = message_type::kController,
             .channel = 1,
             .number = controller,
             .action = action,
             .extra = extra,
             .target = target,
             .fireOnZero = fireOnZero };
}

// The MiniLab 3's pads send notes 36..51 on channel 10 and select tracks 1..16.
void addTrackPads (ControllerProfile& p)
{
    for (std::int32_t i = 0; i < 16; ++i)
        p.bindings.push_back (noteBinding (36 + i, action_type::kSelectTrack, i));
}

template <std::size_t N>
void addMacroRow (ControllerProfile& p, std::int32_t surface, std::int32_t action,
                  const std::array<std::int32_t, N>& controllers)
{
    // Each control's target is its position in the row, so controller 89, the third MiniLab
    // encoder, gets target 2.
    for (std::size_t i = 0; i < N; ++i)
        p.bindings.push_back (ccBinding (surface, controllers[i], action, 0, (std::int32_t) i));
}
} // namespace

ControllerProfile makeMiniLab3Profile()
{
    ControllerProfile p;
    p.id = "arturia-minilab3";
    p.displayName = "Arturia MiniLab 3";
    p.portMatch = "Minilab3";
    p.roles = { ControllerRole::Playing, ControllerRole::Steering };
    p.surfaces = { { 0, "Keyboard", { ControllerRole::Playing }, surface_type::kContinuous },
                   { 1, "Track pads", { ControllerRole::Playing }, surface_type::kButtons },
                   { 2, "Encoders", { ControllerRole::Steering }, surface_type::kContinuous },
                   { 3, "Faders", { ControllerRole::Steering }, surface_type::kContinuous } };

    // The calls below must keep this order; moving one shifts every later binding index.
    addTrackPads (p);
    addMacroRow (p, 2, action_type::kVoiceMacro,
                 std::array<std::int32_t, 8>{ 86, 87, 89, 90, 110, 111, 116, 117 });
    addMacroRow (p, 3, action_type::kEffectMacro, std::array<std::int32_t, 4>{ 14, 15, 30, 31 });
    return p;
}

ControllerProfile makeLaunchControlXl3Profile()
{
    ControllerProfile p;
    p.id = "novation-launchcontrol-xl3";
    p.displayName = "Novation Launch Control XL 3";
    p.portMatch = "LCXL3";
    p.roles = { ControllerRole::Steering };
    p.surfaces = { { 0, "Encoder row 1", { ControllerRole::Steering }, surface_type::kContinuous },
                   { 1, "Encoder row 2", { ControllerRole::Steering }, surface_type::kContinuous },
                   { 2, "Bottom buttons", { ControllerRole::Steering }, surface_type::kButtons } };

    addMacroRow (p, 0, action_type::kVoiceMacro,
                 std::array<std::int32_t, 8>{ 13, 14, 15, 16, 17, 18, 19, 20 });
    addMacroRow (p, 1, action_type::kEffectMacro,
                 std::array<std::int32_t, 8>{ 21, 22, 23, 24, 25, 26, 27, 28 });

    // The bottom buttons send 0 on release; their actions fire on press and on release alike.
    constexpr std::array<std::int32_t, 8> buttonActions{
        action_type::kPreviousTrack,  action_type::kNextTrack,  action_type::kPreviousSlot,
        action_type::kNextSlot,       action_type::kToggleMute, action_type::kToggleSolo,
        action_type::kToggleMidiLock, action_type::kPanic
    };
    // The buttons use controllers 37..44 with target 0; kRailEntry is not among their actions.
    for (std::size_t i = 0; i < buttonActions.size(); ++i)
        p.bindings.push_back (
            ccBinding (2, 37 + (std::int32_t) i, buttonActions[i], kPadExtra, 0, true));
    return p;
}

} // namespace quor::controller
