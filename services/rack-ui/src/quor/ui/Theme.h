#pragma once

// Kavra's one dark look: the palette every view paints with, by name, and its fonts.
// Views never write a colour value of their own: the shared palette comes first, then the few
// fixed colours that belong to one view each, named here so that every colour of the design is
// written once.
//
// The font family is "Avenir Next". Where it is not installed (on Linux it never is), the
// family maps to "DejaVu Sans", so that no text is drawn blank or in a weight the family lacks.
// Message thread only (fonts).

#include <juce_graphics/juce_graphics.h>

namespace quor::ui::theme
{
inline const juce::Colour backgroundColour{ 0xff17181cu };  // window and page background
inline const juce::Colour panelColour{ 0xff1b1d22u };       // the perform page's track panel
inline const juce::Colour surfaceColour{ 0xff1f2126u };     // buttons, boxes, cards, rows
inline const juce::Colour raisedColour{ 0xff23252bu };      // selected cards and rows, menus
inline const juce::Colour hairlineColour{ 0x14ffffffu };    // outlines, knob tracks, thumbs
inline const juce::Colour hairlineHotColour{ 0x22ffffffu }; // the same under the mouse
inline const juce::Colour textColour{ 0xffeef0f4u };        // primary text
inline const juce::Colour textMutedColour{ 0xff9298a2u };   // secondary text, labels
inline const juce::Colour textDimColour{ 0xff6b7280u };     // tertiary text, empty states
inline const juce::Colour accentColour{ 0xfff08a6eu };      // selection, value arcs, LOAD
inline const juce::Colour accentLightColour{ 0xfff4a48eu }; // text on tinted accent, thumbs
inline const juce::Colour accentTintColour{ 0x33f08a6eu };  // selected tab pill, selection
inline const juce::Colour dangerColour{ 0xffd06a5au };      // mute, remove, destructive
inline const juce::Colour badgeColour{ 0xff2b2440u };       // the letter badge of a slot
inline const juce::Colour railColour{ 0xff141519u };        // the mode rail
inline const juce::Colour deepColour{ 0xff0e0f12u };        // plug-in browser, editor window

// Fixed colours of single views.
inline const juce::Colour grooveColour{ 0xff17181du };          // the morph slider's groove
inline const juce::Colour browserLoadFileColour{ 0xff175e58u }; // the plug-in browser's file button
inline const juce::Colour browserTextColour{ 0xffe5e7ebu };     // its status line and product names
inline const juce::Colour browserDetailColour{ 0xff9aa0aau };   // its count and vendor names
inline const juce::Colour wrapperBadgeColour{ 0xcc14151au };    // the badge on a wrapper plug-in
inline const juce::Colour wrapperTextColour{ 0xffd9a05bu };     // the badge's text

/** The family that stands for "Avenir Next" on this machine: "Avenir Next" itself when it is
    installed, else "DejaVu Sans". Looked up once. */
const juce::String& fontFamily();

/** The typeface style that stands for "Medium" in fontFamily(): "Medium" when the family has
    it, else the family's regular style (the nearest lighter weight, as font matching picks). */
const juce::String& mediumStyle();

/** Plain text in the interface's family. */
juce::Font plain (float height);

/** Headings: the family's medium weight. */
juce::Font medium (float height);
} // namespace quor::ui::theme
