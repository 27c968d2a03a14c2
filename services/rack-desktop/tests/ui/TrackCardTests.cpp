// The track card's painting, probed in its snapshot: each flag shows where it should.

#include "quor/ui/testing/MouseInput.h"
#include "ui/TrackCard.h"

#include "quor/ui/CardPaint.h"
#include "quor/ui/Theme.h"
#include "quor/ui/testing/Snapshot.h"

#include <gtest/gtest.h>

using quor::ui::TrackCard;
namespace theme = quor::ui::theme;
namespace snap = quor::ui::testing;

namespace
{
// The card size every test uses unless it sets its own; the probe areas below are placed relative
// to it.
constexpr int kWidth = 157;
constexpr int kHeight = 72;

// With kWidth 157 the dot probe spans x 136 to 145, the glyph 130 to 147 and the padlock 119 to
// 127. So the padlock probe ends just before the glyph's.
const juce::Rectangle<int> kDotArea{ kWidth - 21, 10, 9, 15 };
const juce::Rectangle<int> kLeftEdge{ 3, 30, 2, 10 };
const juce::Rectangle<int> kGlyphArea{ kWidth - 27, kHeight - 21, 17, 11 };
const juce::Rectangle<int> kLockArea{ kWidth - 38, kHeight - 21, 8, 11 };
const juce::Rectangle<int> kBadgeArea{ 10, kHeight - 21, 44, 11 };
const juce::Rectangle<int> kPresetLine{ 12, 45, kWidth - 24, 15 };

// One row of the paint table. setUp sets flags on a fresh card; area is then searched for colour,
// and present says whether it should be found.
struct CardCase
{
    const char* name;
    std::function<void (TrackCard&)> setUp;
    juce::Rectangle<int> area;
    juce::Colour colour;
    bool present;
};

class TrackCardPaint : public ::testing::TestWithParam<CardCase>
{
};
} // namespace

TEST_P (TrackCardPaint, ShowsEachFlagInItsPlace)
{
    const auto& c = GetParam();
    TrackCard card;
    card.setSize (kWidth, kHeight);
    // A fixed index, so that cards differ only by what setUp sets.
    card.index = 2;
    c.setUp (card);
    const auto image = snap::render (card);
    // With present false, the check is only that the colour is absent from the area within
    // tolerance 10, not that the area is empty.
    EXPECT_EQ (snap::containsColour (image, c.area, c.colour, 10), c.present);
}

// Most flags are checked both set and not set over the same area, so each case shows the mark
// drawn and also that it depends on its flag. The lambdas set several fields in one expression
// with the comma operator. Each test is named after its case's name, which must stay a valid gtest
// name of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P (
    Flags, TrackCardPaint,
    ::testing::Values (
        CardCase{ "sourceDot", [] (TrackCard& c) { c.hasSource = true, c.sourceName = "Synth"; },
                  kDotArea, theme::accentColour, true },
        CardCase{ "noSourceNoDot", [] (TrackCard&) {}, kDotArea, theme::accentColour, false },
        CardCase{ "selectedOutline", [] (TrackCard& c) { c.selected = true; }, kLeftEdge,
                  theme::accentColour, true },
        CardCase{ "unselectedOutline", [] (TrackCard&) {}, kLeftEdge, theme::accentColour, false },
        CardCase{ "keyboardGlyph",
                  [] (TrackCard& c) { c.hasSource = true, c.keyboardTarget = true; }, kGlyphArea,
                  theme::accentColour, true },
        CardCase{ "padlockOnlyWhenLocked",
                  [] (TrackCard& c) { c.hasSource = true, c.keyboardTarget = true; }, kLockArea,
                  theme::accentColour, false },
        CardCase{ "padlock",
                  [] (TrackCard& c)
                  { c.hasSource = true, c.keyboardTarget = true, c.midiLocked = true; },
                  kLockArea, theme::accentColour, true },
        CardCase{ "activeBadge", [] (TrackCard& c) { c.badgeText = "A1", c.badgeActive = true; },
                  kBadgeArea, theme::accentLightColour, true },
        CardCase{ "playingBadge",
                  [] (TrackCard& c) { c.badgeText = "A1", c.badgeTransportPlaying = true; },
                  kBadgeArea, theme::accentColour, true },
        CardCase{ "idleBadgeIsNotAccent", [] (TrackCard& c) { c.badgeText = "A1"; }, kBadgeArea,
                  theme::accentColour, false },
        CardCase{ "sourceNotFound",
                  [] (TrackCard& c)
                  { c.hasSource = true, c.sourceName = "Lead", c.sourceMissing = true; },
                  kPresetLine, theme::dangerColour, true },
        CardCase{ "presetIsNotAWarning",
                  [] (TrackCard& c)
                  { c.hasSource = true, c.sourceName = "Lead", c.presetName = "Warm Pad"; },
                  kPresetLine, theme::dangerColour, false }),
    [] (const auto& info) { return std::string (info.param.name); });

// On a narrow card the second line stops before the keyboard glyph and the padlock beside it,
// however long its text.
TEST (TrackCard, TheSecondLineEndsBeforeTheGlyphs)
{
    // A card 118 wide. The glyphs probe covers x 80 to 108, the padlock and glyph areas together,
    // measured from the right edge as kLockArea and kGlyphArea are.
    constexpr int narrow = 118;
    const juce::Rectangle<int> glyphs{ narrow - 38, kHeight - 21, 28, 11 };
    for (const bool missing : { true, false })
    {
        SCOPED_TRACE (missing ? "plug-in not loaded" : "a long preset name");
        TrackCard card;
        card.setSize (narrow, kHeight);
        card.hasSource = true;
        card.sourceName = "Lead";
        card.sourceMissing = missing;
        card.presetName = "A preset with a name far too long for the card";
        card.keyboardTarget = true;
        card.midiLocked = true;
        // The second line is drawn in the danger colour when the plug-in is missing and muted when
        // it shows the preset, so each pass probes its own colour.
        const auto colour = missing ? theme::dangerColour : theme::textMutedColour;
        const auto image = snap::render (card);
        // The colour present near the line's start but absent over the glyphs shows the line was
        // cut short, not hidden.
        EXPECT_TRUE (snap::containsColour (image, { 12, 45, 40, 15 }, colour, 10));
        EXPECT_FALSE (snap::containsColour (image, glyphs, colour, 10));
    }
}

TEST (TrackCard, SilentCardsAreVeiled)
{
    TrackCard card;
    card.setSize (kWidth, kHeight);
    card.hasSource = true;
    card.sourceName = "Synth";
    // A pixel near the bottom middle of the card body, compared before and after silent is set.
    const auto lit = snap::render (card).getPixelAt (kWidth / 2, kHeight - 8);
    card.silent = true;
    const auto veiled = snap::render (card).getPixelAt (kWidth / 2, kHeight - 8);
    EXPECT_LT (veiled.getBrightness(), lit.getBrightness());
}

TEST (TrackCard, APressCallsOnTap)
{
    TrackCard card;
    card.setSize (kWidth, kHeight);
    int taps = 0;
    card.onTap = [&] { ++taps; };
    // One press at (30, 30) should give exactly one onTap call.
    quor::ui::testing::pressAt (card, { 30, 30 });
    EXPECT_EQ (taps, 1);
}

TEST (TrackCard, TheSourceNameTintsTheCardWithItsPlaceholderColour)
{
    const auto tintAt = [] (const char* name)
    {
        TrackCard card;
        card.setSize (kWidth, kHeight);
        card.hasSource = true;
        card.sourceName = name;
        return snap::render (card).getPixelAt (kWidth / 2, kHeight - 8);
    };
    // The expected body colour is the surface with the name's placeholder colour laid over at 0.22
    // alpha; each channel may differ by 2.
    const auto expected = theme::surfaceColour.overlaidWith (
        quor::ui::cardpaint::placeholderColour ("Synth").withAlpha (0.22f));
    const auto synth = tintAt ("Synth");
    EXPECT_NEAR (synth.getRed(), expected.getRed(), 2);
    EXPECT_NEAR (synth.getGreen(), expected.getGreen(), 2);
    EXPECT_NEAR (synth.getBlue(), expected.getBlue(), 2);
    // The tint depends only on the name: a second card named Synth renders the same pixel, and
    // Organ does not.
    EXPECT_EQ (tintAt ("Synth"), synth) << "the same name, the same colour";
    EXPECT_NE (tintAt ("Organ"), synth);
}
