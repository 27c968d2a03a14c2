#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Drawing shared by the browsers and the perform page: a card's frame and its split into an
// image area and a text area, its artwork from the content library, and a coloured placeholder
// when there is none.
//
// A placeholder's colour depends only on its key (FNV-1a of the key's UTF-8 bytes), so the same
// plug-in or product shows the same colour in every run and on every machine. Artwork is only
// ever read from inside the library folder: a reference that is absolute or climbs out of it
// counts as missing.
//
// Message thread only (JUCE's image cache and graphics).
namespace quor::ui::cardpaint
{

/** The placeholder colour of a key: hue from the 32-bit FNV-1a hash of its UTF-8 bytes
    (61 / 360 for an empty key), saturation 0.45, brightness 0.34, opaque. */
juce::Colour placeholderColour (const juce::String& key);

/** The image of libraryRoot / relativePath through JUCE's image cache, so repeated paints do
    not decode the file again. Invalid when the path is empty, absolute, climbs out of the
    library (a ".." part) or names a file that is missing, not an image, larger than 16 MB or
    not a regular file reached through real folders (a symbolic link, FIFO or device is never
    followed or opened, so a paint never waits on one). */
juce::Image loadCardImage (const juce::File& libraryRoot, const juce::String& relativePath);

/** Where paintCardFrame puts the image and the text of a card in a grid cell. Never negative:
    a cell smaller than 16 pixels either way gives empty areas. */
struct CardAreas
{
    juce::Rectangle<int> image;
    juce::Rectangle<int> text;
};

CardAreas cardAreas (juce::Rectangle<int> cell);

/** Fills the card (the cell inset by 6, radius 12) and outlines it in the accent colour when
    selected; returns the areas of cardAreas through the two out parameters. */
void paintCardFrame (juce::Graphics& g, juce::Rectangle<int> cell, bool selected,
                     juce::Rectangle<int>& imageArea, juce::Rectangle<int>& textArea);

/** A valid image drawn centred within the area with its aspect ratio kept; otherwise the area
    filled with placeholderColour (key) and the label ("—" when empty) centred on it, in
    placeholderLabelFont(). A label from a file comes made safe and cut to the area's width. */
juce::Font placeholderLabelFont();

void paintImageOrPlaceholder (juce::Graphics& g, juce::Rectangle<int> area,
                              const juce::Image& image, const juce::String& label,
                              const juce::String& key);

} // namespace quor::ui::cardpaint
