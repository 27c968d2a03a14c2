#pragma once

// Macro rows: the row of at most eight controls that each loaded slot shows on the perform page,
// on the hardware controller's encoders and in the snapshots. After a preset from the content
// library is applied, the row follows the preset's macro page (the controls and labels its author
// chose); otherwise it is the plug-in's first eight parameters.
//
// A macro control names its parameter by the plug-in's own numeric parameter id or, failing
// that, by the parameter's position; controls that name neither are left out of the row. A row
// descriptor's id is always "p" followed by the parameter's position, so rows, snapshots and the
// model's remembered values all address parameters the same way.
//
// Message thread only. JucePluginHost::setMacroPage, macroRow and currentRowValues are the host's
// side of these rows.

#include "quor/core/Snapshots.h"

#include <cstdint>
#include <string>
#include <vector>

class JucePluginHost;

namespace quor::core
{
class Rack;
}

namespace quor::library
{
struct BrowserCard;
}

namespace quor::hosting
{

// One control of a macro page.
struct MacroControl
{
    std::int32_t paramId = 0; // the plug-in's numeric parameter id, or a parameter position
    std::string label;        // the name to show; may be empty

    bool operator== (const MacroControl&) const = default;
};

// A preset's controls in display order.
using MacroPage = std::vector<MacroControl>;

// A row has at most this many controls.
inline constexpr std::size_t kMacroRowLength = 8;

// One control per macro of the card, in the card's order.
MacroPage macroPageFromCard (const quor::library::BrowserCard& card);

// The rack controller's capture source: every loaded slot's macro row, track by track, the voice
// before the effects in chain order. A slot that names a plug-in the host holds no instance of
// (not found when the set was opened) is listed as unread, so the snapshot side keeps what it
// held for it; a slot that names none gives nothing. Each captured value is also written into
// the slot's remembered parameters, so a capture refreshes the model.
quor::core::SnapshotCapture captureMacroRows (JucePluginHost& host, quor::core::Rack& rack);

} // namespace quor::hosting
