#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quor::ui::performlayout
{

/*  The perform page's geometry as plain functions of its bounds, so that the layout rules can
    be checked without building the page. Every size is clamped at 0 when space runs out.

    From the top: the status row, the grid of sixteen track cards (two rows of eight), the morph
    row (the morph bar right-aligned, an optional global strip on its left) and the panel of the
    selected track (header, chain, two knob rows).
*/

constexpr int kStatusRowHeight = 42;
constexpr int kStatusInsetX = 16;
constexpr int kStatusInsetY = 4;
constexpr int kCardRowHeight = 152;
constexpr int kCardColumns = 8;
constexpr int kCardHeight = (kCardRowHeight - 8) / 2;
constexpr int kMorphRowHeight = 48;
constexpr int kMorphHeight = 40;
constexpr int kMorphMinWidth = 320;
constexpr int kMorphMaxWidth = 560;
constexpr float kMorphWidthShare = 0.42f;
constexpr int kStripGap = 16;
constexpr int kMarginX = 12;
constexpr int kPanelGap = 6;
constexpr float kPanelRadius = 12.0f;
constexpr int kPanelInsetX = 14;
constexpr int kPanelInsetY = 10;

constexpr int kHeaderHeight = 46;
constexpr int kLetterCell = 46;
constexpr int kLetterSize = 42;
constexpr int kHeaderGap = 12;
constexpr int kHeaderNarrowText = 54;
constexpr int kHeaderNarrowWidth = 60;
constexpr int kMuteCell = 30;
constexpr int kMuteCellGap = 3;
constexpr int kAuxCell = 52;
constexpr int kLockCell = 90;
constexpr int kButtonGap = 16;
constexpr int kChainGapAbove = 6;
constexpr int kChainHeight = 54;
constexpr int kChainGapBelow = 8;
constexpr int kRowLabelHeight = 18;
constexpr int kRowLabelInset = 4;

struct Rows
{
    juce::Rectangle<int> status;
    juce::Rectangle<int> morph;
    juce::Rectangle<int> globalStrip;
    juce::Rectangle<int> panel;
    juce::Rectangle<int> inner; // the panel's content area
};

Rows rows (juce::Rectangle<int> bounds);
juce::Rectangle<int> card (juce::Rectangle<int> bounds, int index);
int morphWidth (int contentWidth);

// The header row inside the panel, left to right.
struct Header
{
    juce::Rectangle<int> letter;
    juce::Rectangle<int> label;
    juce::Rectangle<int> mute;
    juce::Rectangle<int> solo;
    juce::Rectangle<int> aux;  // empty without the context button
    juce::Rectangle<int> lock; // empty while the MIDI-lock button is hidden
    juce::Rectangle<int> openEditor;
};

// `headerTextWidth` is the header text measured in the header's font.
Header header (juce::Rectangle<int> row, int headerTextWidth, bool hasAuxButton, bool lockVisible);

// The knob rows below the chain: labels and pages of the source (upper) and effect (lower).
struct KnobRows
{
    juce::Rectangle<int> voiceLabel;
    juce::Rectangle<int> voicePage;
    juce::Rectangle<int> fxLabel;
    juce::Rectangle<int> fxPage;
};

KnobRows knobRows (juce::Rectangle<int> area);

} // namespace quor::ui::performlayout
