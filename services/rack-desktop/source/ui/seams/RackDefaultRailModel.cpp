#include "ui/seams/RackDefaultRailModel.h"

namespace kavra::rack::ui
{
RackDefaultRailModel::RackDefaultRailModel()
    : list (rackRailWith ({ { "seq", "SEQ", RailIcon::stepCells, false, false, false } }, "edit"))
{
}
} // namespace kavra::rack::ui
