#pragma once

#include "quor/core/Slot.h"

#include <string>

namespace kavra::rack::host
{

// How a slot, a loaded instance or a library card names the plug-in it means. Each part may be
// empty where the source does not know it: a set written before unique ids were stored gives
// none, a card without a file gives no bundle.
struct PluginNaming
{
    std::string uniqueId; // in any form parseUniqueId reads (Instantiate.h)
    std::string bundle;   // a path to the .vst3 bundle; only its file name counts
    std::string name;     // the plug-in's own name
};

// The one answer to "is this the same plug-in?", for restoring a slot's state file into the
// plug-in loaded into it and for applying a preset to the plug-in already in a slot: whichever
// asks, one slot and one card or instance get one answer.
//
// Where both name a unique id, the ids decide (a text that is no id names no plug-in). Where
// either names none, the bundles' file names must both be given and be the same, ignoring case
// (plug-ins of one name from other makers, "Compressor", live in other bundles), and the names
// must both be given and one contain the other, ignoring case (a library's product name may
// leave out what the plug-in's own adds; another plug-in of the same bundle has another name).
// A plug-in whose bundle was moved or installed elsewhere is still the same plug-in. Any thread.
bool isSamePlugin (const PluginNaming& a, const PluginNaming& b);

// How a slot of the rack names its plug-in.
PluginNaming namingOf (const quor::core::Slot& slot);

// The same answer for the plug-ins two slots name: whether what is put into a slot is the
// plug-in the slot held (the rack controller's same-plug-in check).
bool isSamePlugin (const quor::core::Slot& held, const quor::core::Slot& put);

} // namespace kavra::rack::host
