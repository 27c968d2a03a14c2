#pragma once

// What the mode rail lists. The rack interface asks a rail model for its entries, so it runs
// with or without the sequencer: the sequencer's model adds its workspaces as full pages, the
// rack's default model offers only the rack pages and an information entry.
//
// A model's list never changes after construction; the rail copies it once. Message thread only.

#include "ui/Mode.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <span>
#include <vector>

namespace kavra::rack::ui
{
/** The glyph drawn for an entry. Values outside 0..8 draw nothing. */
enum class RailIcon : int
{
    grid = 0,
    search = 1,
    sliders = 2,
    gear = 3,
    folder = 4,
    play = 5,
    fullScreen = 6,
    stop = 7,
    stepCells = 8,
};

/** One rail entry. The id is the key the actions switch on, compared exactly. */
struct RailEntry
{
    juce::String id;
    juce::String label; // shown under the icon
    RailIcon icon = RailIcon::grid;
    bool bottom = false;     // placed in the group at the rail's bottom edge
    bool danger = false;     // drawn in the danger colour
    bool selectable = false; // may show the selection pill

    bool operator== (const RailEntry&) const = default;
};

/** What choosing one of the rack's own entries does. */
enum class RackRailAction
{
    showPage, // the page named by the item
    showSetPanel,
    toggleFullScreen,
    playTestNote,
    panic,
};

/** One of the rack's own entries: what the rail shows, what choosing it does and, for a page
    entry, which page it shows. */
struct RackRailItem
{
    RailEntry entry;
    RackRailAction action = RackRailAction::showPage;
    quor::ui::Mode page = quor::ui::Mode::Perform; // read only by showPage
};

/** The rack's own entries in rail order (Perform, Browse, Edit, Set and Setup, then Full, Test
    and Panic at the bottom). This is the one list of the rack's pages and actions: the rails
    show it, the pages take their rail ids from it and the main component's rail actions look
    their entries up in it. */
std::span<const RackRailItem> rackRailItems();

/** The rack's own item with exactly this id, or null. */
const RackRailItem* findRackRailItem (const juce::String& id);

/** The rack's own entries with extra placed right after the entry whose id is `after` (at the
    end when there is none). Each model builds its list from these, so the rack's entries read
    the same on every rail. */
std::vector<RailEntry> rackRailWith (std::vector<RailEntry> extra, const juce::String& after);

class RailModel
{
public:
    virtual ~RailModel() = default;

    /** The entries in rail order; the same list for the model's whole life. */
    virtual const std::vector<RailEntry>& entries() const = 0;

    /** A panel to show in place of the pages when the entry is chosen, or null. The panel
        belongs to the model's owner; the caller only shows and hides it. */
    virtual juce::Component* contentFor (const juce::String& id);
};
} // namespace kavra::rack::ui
