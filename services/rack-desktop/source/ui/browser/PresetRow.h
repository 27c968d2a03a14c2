#pragma once

#include "quor/library/BrowseIndex.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <string>

// One row of the preset browser: the card's background, its artwork (or a placeholder keyed by
// product), the title with two lines of details, a favourite star and the LOAD pill at the
// right-hand end. The pill sits inside the right-hand loadZoneWidth pixels (BrowserFilters.h)
// that a tap treats as LOAD. Message thread only.
namespace quor::ui
{

struct PresetRowLayout
{
    juce::Rectangle<int> background; // rounded, 4 in from the sides and 3 from top and bottom
    juce::Rectangle<int> image;      // square on ordinary rows
    juce::Rectangle<int> loadPill;
    juce::Rectangle<int> textColumn; // between the image and the pill, less the star
    juce::Rectangle<int> star;       // empty unless the card is a favourite
};

/** Where the parts of a row w by h go; never negative, shrinking on very narrow rows. */
PresetRowLayout presetRowLayout (int w, int h, bool favorite);

/** The second line of a row: the category, then (after four blanks when there is a category)
    the whole character text. As the index holds them: the row makes the lines safe and cuts
    them to its width when it paints them. */
std::string presetRowSecondLine (const quor::library::BrowserCard& card);

/** The third line: the non-empty vendor, product, bank, pack and author joined by " · ". */
std::string presetRowThirdLine (const quor::library::BrowserCard& card);

/** The three lines as a row w by h shows them: title, second and third line, each made safe
    and cut to the text column in its font. */
std::array<juce::String, 3> shownPresetRowLines (const quor::library::BrowserCard& card, int w,
                                                 int h);

/** Paints the whole row; artwork is looked up under libraryRoot through the image cache. */
void paintPresetRow (juce::Graphics& g, int w, int h, const quor::library::BrowserCard& card,
                     bool selected, const juce::File& libraryRoot);

} // namespace quor::ui
