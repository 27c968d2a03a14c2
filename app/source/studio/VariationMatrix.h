#pragma once

// The session grid: sixteen track columns by eight variation rows A..H. A cell is filled while
// its variation holds music, solid while it plays, outlined when it is the variation being
// edited, ringed while it waits to start, and dotted while it has unsaved changes. A tap on a
// cell reports it; the owner launches the variation. Message thread only.

#include "studio/SeqLayout.h"

#include "quor/EngineSnapshot.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace kavra::studio
{
class VariationMatrix
    : public juce::Component
    , public juce::SettableTooltipClient
{
public:
    static constexpr int kTracks = quor::kTrackCount;
    static constexpr int kVariations = quor::kVariationCount;
    static constexpr std::uint8_t kNone = quor::kNoPendingVariation;

    struct Column
    {
        std::uint8_t active = 0;
        std::uint8_t selected = 0;
        std::uint8_t pending = kNone;
        std::uint8_t usedMask = 0;
        std::uint8_t dirtyMask = 0;
        std::uint8_t contentMask = 0;
        bool operator== (const Column&) const = default;
    };
    using Names = std::array<std::string, kTracks>; // as the set holds them

    VariationMatrix();

    // Copies each track's variation bytes and name, the engine's selected track and whether the
    // transport plays. Repaints when anything changed or a variation is pending; the pulse
    // phase moves on while any is pending and returns to 0 otherwise.
    void set (const quor::EngineSnapshot& snapshot, const Names& names);

    const Column& column (int track) const { return columns_[(size_t) track]; }
    const std::string& name (int track) const { return names_[(size_t) track]; }
    // What the header of a track's column shows under its number: the name made safe and cut
    // to the column.
    juce::String shownName (int track) const;
    int pulsePhase() const { return phase_; }

    // Geometry (seqlayout's matrix functions at the matrix's size).
    int headerHeight() const { return seqlayout::matrixHeaderHeight (getHeight()); }
    int labelWidth() const { return seqlayout::matrixLabelWidth (getWidth()); }
    int columnWidth() const { return seqlayout::matrixColumnWidth (getWidth()); }
    int rowHeight() const { return seqlayout::matrixRowHeight (getHeight()); }
    int columnX (int track) const { return seqlayout::matrixColumnX (getWidth(), track); }
    juce::Rectangle<int> cellBounds (int track, int variation) const
    {
        return seqlayout::matrixCell (getWidth(), getHeight(), track, variation);
    }
    // The cell under p as {track, variation}, or {-1, -1}.
    std::pair<int, int> cellAt (juce::Point<int> p) const;

    std::function<void (int track, int variation)> onCellTap;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;

private:
    void paintHeader (juce::Graphics& g, int track) const;
    static juce::Font nameFont();
    void paintCell (juce::Graphics& g, int track, int variation) const;

    std::array<Column, kTracks> columns_{};
    Names names_;
    int selectedTrack_ = 0;
    bool playing_ = false;
    int phase_ = 0;
};
} // namespace kavra::studio
