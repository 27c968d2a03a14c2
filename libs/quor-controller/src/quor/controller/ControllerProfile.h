#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A controller profile describes one hardware controller: how to recognise its MIDI input by
// port name and, above all, which note or controller message on which channel becomes which
// controller action. Profiles are constant data; nothing edits them after they are built.
//
// Of a profile, the controller router reads only `bindings` and the port matcher only
// `portMatch`; the rest describes the device and is carried as data.

namespace quor::controller
{

// What part a control plays on the device. Carried as data; nothing interprets it.
enum class ControllerRole : std::int32_t
{
    Playing = 0,
    Steering = 1
};

// How a control encodes its value. Relative encodings are decoded by decodeRelative().
enum class ValueMode : std::int32_t
{
    Absolute = 0,
    RelativeTwosComplement = 1,
    RelativeSignMagnitude = 2,
    RelativeOffset64 = 3
};

// Kinds of surface, carried as data.
namespace surface_type
{
constexpr std::int32_t kContinuous = 0;
constexpr std::int32_t kButtons = 2;
} // namespace surface_type

// Message types a binding listens to.
namespace message_type
{
constexpr std::int32_t kNote = 0;       // note-on and note-off
constexpr std::int32_t kController = 1; // controller change
} // namespace message_type

// Action types handed to the interface. Only the numbers are fixed here; the interface gives
// them their meaning. Types 1 and 2 are continuous (parameter movements), all others discrete.
namespace action_type
{
constexpr std::int32_t kSelectTrack = 0;
constexpr std::int32_t kVoiceMacro = 1;
constexpr std::int32_t kEffectMacro = 2;
constexpr std::int32_t kPreviousTrack = 3;
constexpr std::int32_t kNextTrack = 4;
constexpr std::int32_t kPreviousSlot = 5;
constexpr std::int32_t kNextSlot = 6;
constexpr std::int32_t kRailEntry = 7;
constexpr std::int32_t kToggleMute = 8;
constexpr std::int32_t kToggleSolo = 9;
constexpr std::int32_t kToggleMidiLock = 10;
constexpr std::int32_t kPanic = 11;

constexpr bool isContinuous (std::int32_t action) noexcept
{
    return action == kVoiceMacro || action == kEffectMacro;
}
} // namespace action_type

// One named group of controls.
struct SurfaceDefinition
{
    std::int32_t id = 0; // referenced by ControlBinding::surface
    std::string name;
    std::vector<ControllerRole> roles;
    std::int32_t surfaceType = surface_type::kContinuous;

    bool operator== (const SurfaceDefinition&) const = default;
};

// One control: the message it listens to and the action it produces.
struct ControlBinding
{
    std::int32_t surface = 0;     // id of the surface the control belongs to
    std::int32_t messageType = 0; // message_type::kNote or message_type::kController
    std::int32_t channel = 1;     // MIDI channel 1..16
    std::int32_t number = 0;      // note number or controller number
    ValueMode valueMode = ValueMode::Absolute;
    std::int32_t action = 0; // action_type
    std::int32_t extra = 0;  // carried into the action unchanged
    std::int32_t target = 0; // a track, a row position or 0
    bool fireOnZero = false; // a discrete action is also produced for the value 0

    bool operator== (const ControlBinding&) const = default;
};

struct ControllerProfile
{
    std::string id;
    std::string displayName;
    std::string portMatch; // found in the MIDI port name, ignoring case
    std::vector<ControllerRole> roles;
    std::vector<SurfaceDefinition> surfaces;
    // A binding's position in this list is its binding index: it travels in every action and
    // keys the interface's takeover state, so the order is part of the profile.
    std::vector<ControlBinding> bindings;
};

} // namespace quor::controller
