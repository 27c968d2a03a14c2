#pragma once

#include "quor/controller/ControllerProfile.h"

// The two controllers the rack knows out of the box. Each call builds a fresh profile; the
// application keeps one constant copy of each for the life of the program.

namespace quor::controller
{

// Arturia MiniLab 3: 16 track pads, 8 encoders on the voice's macro row, 4 faders on the
// selected effect's macro row. 28 bindings.
ControllerProfile makeMiniLab3Profile();

// Novation Launch Control XL 3: two encoder rows (voice and effect macros) and eight bottom
// buttons for navigation, mute, solo, MIDI lock and panic that also fire on release. 24 bindings.
ControllerProfile makeLaunchControlXl3Profile();

} // namespace quor::controller
