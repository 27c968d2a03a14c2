#pragma once

// All sixteen tracks of the sequencer at a glance, one row each: the number "01".."16", the
// voice's name, the machine badge and a strip of the shown page's steps with the playhead.
// A tap on a row reports it; the owner selects the track. Message thread only.

#include "studio/SeqLayout.h"

#include "quor/EngineSnapshot.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace kavra::studio
{
class SequenceOverview : public juce::Component
{
public:
    static constexpr int kRows = quor::kTrackCount;

    struct Row
    {
        std::string name; // as the set holds it; empty when the track has no voice
        bool muted = false;
        bool isStep = false;
        std::uint16_t stepMask = 0;
        int playheadStep = 0;
        int firingStep = 255;
        bool firing = false;
        int machine = 0; // 0 Euclid, 1 Step, 2 Generator, 3 Arpeggiator
        bool playing = false;
        bool operator== (const Row&) const = default;
    };

    using Names = std::array<std::string, kRows>;

    // Builds the rows from the snapshot's tracks and the names; repaints and returns true when a
    // row or the shown track changed.
    bool set (const quor::EngineSnapshot& snapshot, const Names& names, int shownTrack);

    const Row& row (int i) const { return rows_[(size_t) i]; }
    int shownTrack() const { return shown_; }

    static Row rowFrom (const quor::TrackSnapshot& track, const std::string& name, bool playing);
    // What row i shows in its name column: the voice's name made safe and cut to the column,
    // or "empty".
    juce::String shownName (int i) const;
    // "01".."16".
    static juce::String rowNumber (int i) { return juce::String (i + 1).paddedLeft ('0', 2); }
    // "off" when muted, else "EUC", "STEP", "GEN" or "ARP".
    static juce::String badgeText (const Row& row);
    // The fill of step cell i of a row.
    static juce::Colour cellColour (const Row& row, int i);

    int rowHeight() const { return seqlayout::overviewRowHeight (getHeight()); }
    int rowAt (int y) const;

    std::function<void (int row)> onTap;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;

private:
    void paintRow (juce::Graphics& g, int i) const;
    static juce::Font nameFont();
    void paintStrip (juce::Graphics& g, const Row& row, juce::Rectangle<int> strip,
                     bool shown) const;

    std::array<Row, kRows> rows_{};
    int shown_ = 0;
};
} // namespace kavra::studio
