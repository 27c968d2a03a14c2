#pragma once

#include "quor/core/SlotSelection.h"
#include "quor/core/TargetType.h"

#include <cstdint>
#include <map>
#include <string>

namespace quor::core
{

// One voice or effect position of a track: what it holds, which plug-in file, where its state
// is stored, and the value the model remembers for each of its parameters (normalised 0..1 for
// plug-in parameters). A plain value: copies copy every field, moves move the texts and the map.
struct Slot
{
    SlotKind kind = SlotKind::Voice; // Voice in a track's voice position, Fx in its chain
    std::string name;
    TargetType targetType = TargetType::Empty;
    std::map<std::string, float> parameters; // ordered byte-wise by id
    std::string templateRef;
    std::string identityFormat;
    std::string identityPath; // empty: no plug-in identity
    // Which plug-in of the bundle at identityPath, which may hold several: its unique id as the
    // plug-in registry writes it. Empty when not known: the bundle's first plug-in is meant.
    std::string identityUniqueId;
    // A "unique_id" the set holds that is not text (null, a number, ...), as its JSON text. It
    // names no plug-in: a bundle of one plug-in loads it, one of several none (the slot stays
    // unresolved); a save writes the value back as it was read. Kavra itself never writes one.
    std::string identityNonTextUniqueId;
    std::string stateRef; // file name inside the set's plugin-states folder; empty: none
    bool bypassed = false;
    std::string presetName;
    std::string inputDevice;            // live input voice: the device's name
    std::int32_t inputChannelBase = -1; // live input voice: first of two channels, even; -1 none
    // Known only while the set is open, never stored: the file stateRef names was not read into
    // a plug-in here (its plug-in was not found, or that state could not be restored). Until a
    // plug-in or preset is loaded into the slot, every save keeps that file as it is and names
    // it; the state of whatever plays in the slot meanwhile is not saved. It travels with the
    // slot when effects move.
    bool stateHeld = false;
    // Known only while the set is open, never stored: why the plug-in the slot names did not load
    // when the set was opened, in the words the set's alert used for it (made safe for the
    // window). Empty when it loaded, or when nothing is known. It travels with the slot.
    std::string unloadedCause;

    bool operator== (const Slot&) const = default;
};

// Whether the slot names a plug-in (found here or not), rather than nothing or a live input.
inline bool namesPlugin (const Slot& slot)
{
    return !slot.identityPath.empty();
}

} // namespace quor::core
