/*
 * Builds the fixed list once: the rack's own entries, with the information entry placed right
 * after Edit.
 */
#include "ui/seams/RackDefaultRailModel.h"

namespace kavra::rack::ui
{
RackDefaultRailModel::RackDefaultRailModel()
    : list (rackRailWith ({ { kInfoEntryId, "SEQ", RailIcon::stepCells, false, false, false } },
                          "edit"))
{
}
} // namespace kavra::rack::ui
