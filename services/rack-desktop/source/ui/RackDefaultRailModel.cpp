/*
 * Fills the rail's list with nine entries in a fixed order, each an id, a label, an icon and three
 * flags. Perform and setup set the third flag, full, test and panic set the first, and panic alone
 * sets the second.
 */
#include "ui/RackDefaultRailModel.h"

namespace kavra::rack::ui
{
RackDefaultRailModel::RackDefaultRailModel()
    : list{
        { "perform", "Perform", RailIcon::grid, false, false, true },
        { "browse", "Browse", RailIcon::search, false, false, false },
        { "edit", "Edit", RailIcon::sliders, false, false, false },
        { "seq", "SEQ", RailIcon::stepCells, false, false, false },
        { "set", "Set", RailIcon::folder, false, false, false },
        { "setup", "Setup", RailIcon::gear, false, false, true },
        { "full", "Full", RailIcon::fullScreen, true, false, false },
        { "test", "Test", RailIcon::play, true, false, false },
        { "panic", "Panic", RailIcon::stop, true, true, false },
    }
{
}
} // namespace kavra::rack::ui
