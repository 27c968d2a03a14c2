#pragma once

// The rail of the rack on its own, without the sequencer: the rack pages, an "SEQ" entry that
// opens the information panel instead of a workspace, and the full-screen, test-note and panic
// actions at the bottom. It offers no panels. The main component builds it when the
// application hands it no rail model.

#include "ui/seams/RailModel.h"

namespace kavra::rack::ui
{
class RackDefaultRailModel final : public RailModel
{
public:
    // The entry that opens the information panel in the sequencer's place.
    static constexpr const char* kInfoEntryId = "seq";

    RackDefaultRailModel();

    const std::vector<RailEntry>& entries() const override { return list; }

private:
    std::vector<RailEntry> list;
};
} // namespace kavra::rack::ui
