// Names from a set or a plug-in that hold ESC, BEL, a line break, a direction override, bytes
// that are not UTF-8 or 300 characters, as the perform and edit pages show them: made safe and
// cut within their room, the cut never inside an escape and never by JUCE's own ellipsis.

#include "OddNames.h"
#include "kavra/rack/host/ShownText.h"
#include "quor/ui/testing/Snapshot.h"
#include "ui/ChainView.h"
#include "ui/EditView.h"
#include "ui/ParameterPage.h"
#include "ui/TrackCard.h"

#include "quor/ui/AppLookAndFeel.h"
#include "quor/ui/Theme.h"

#include <gtest/gtest.h>

namespace
{
using kavra::rack::host::shownText;
namespace theme = quor::ui::theme;

// The helper itself: a cut never falls inside an escape. "Synth Odd\x1b…" cut where "\x1"
// would still fit shows "Synth Odd…", as JUCE's own ellipsis did not.
TEST (ShownText, CutsBeforeAnEscapeNeverInsideIt)
{
    const auto font = theme::medium (14.0f);
    const std::string name = "Synth Odd\x1b[2J";
    const auto upToEscape = font.getStringWidthFloat (juce::String::fromUTF8 ("Synth Odd\\x1…"));
    const auto shown = shownText (name, font, upToEscape);
    EXPECT_EQ (shown, juce::String::fromUTF8 ("Synth Odd…"));
    EXPECT_EQ (shownText (name, font, 1000.0f), "Synth Odd\\x1b[2J") << "room for all: all";
    EXPECT_EQ (shownText (name, font, 0.0f), "") << "no room: nothing";
}

TEST (ShownText, EveryOddNameIsEscapedAndFitsItsRoom)
{
    for (const float size : { 9.0f, 12.5f, 16.0f })
        for (const float width : { 4.0f, 30.0f, 90.0f, 160.0f, 600.0f })
            for (const auto& odd : oddnames::all())
            {
                SCOPED_TRACE (juce::String (odd.what) + " in " + juce::String (width) + " px at " +
                              juce::String (size));
                const auto font = theme::medium (size);
                oddnames::expectShownSafely (shownText (odd.name, font, width), odd.name, {}, &font,
                                             width);
            }
}

class OddNameViews : public ::testing::Test
{
protected:
    OddNameViews() { juce::LookAndFeel::setDefaultLookAndFeel (&look); }
    ~OddNameViews() override { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

    quor::ui::AppLookAndFeel look;
};

// A track card, as wide as the perform page makes it, shows the source's and the preset's names
// made safe and cut to the card ("Synth Odd\x1…" was drawn by JUCE's ellipsis).
TEST_F (OddNameViews, TrackCardsShowNamesEscapedAndCutToTheCard)
{
    for (const auto& odd : oddnames::all())
    {
        SCOPED_TRACE (odd.what);
        quor::ui::TrackCard card;
        card.setSize (122, 72);
        card.hasSource = true;
        card.sourceName = odd.name;
        card.presetName = odd.name;
        const auto nameFont = theme::medium (14.0f);
        const auto presetFont = theme::plain (11.5f);
        oddnames::expectShownSafely (card.shownName(), odd.name, {}, &nameFont, 122 - 24);
        oddnames::expectShownSafely (card.shownPreset(), odd.name, {}, &presetFont, 122 - 24);
    }
}

// A 300-character effect takes no more than a block's room in the chain: the blocks after it
// keep the width their own names ask for, and every chip shows its name made safe and cut.
TEST_F (OddNameViews, ALongEffectNameIsCutToItsChipAndSqueezesNoOtherChip)
{
    quor::core::Track track;
    track.voice.emplace();
    track.voice->name = oddnames::kControls;
    track.voice->targetType = quor::core::TargetType::VstInstrument;
    for (const auto& name : { oddnames::longName(), oddnames::kOverride, oddnames::kNotUtf8 })
    {
        auto& slot = track.fx.emplace_back();
        slot.kind = quor::core::SlotKind::Fx;
        slot.name = name;
    }

    quor::ui::ChainView chain;
    chain.setSize (1000, 54);
    chain.set (track);
    const std::string names[] = { oddnames::kControls, oddnames::longName(), oddnames::kOverride,
                                  oddnames::kNotUtf8 };
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE (i);
        oddnames::expectButtonShownSafely (*chain.getBlock (i), names[i], look);
    }
    EXPECT_LE (chain.getBlock (1)->getWidth(),
               quor::ui::ChainView::kMaxLabelWidth + quor::ui::ChainView::kLabelPadding);
    for (const int i : { 2, 3 })
    {
        SCOPED_TRACE (i);
        const auto& block = *chain.getBlock (i);
        EXPECT_EQ (block.getButtonText(), shownText (names[i], theme::plain (13.0f), 1000.0f))
            << "shown whole";
        EXPECT_GE (block.getWidth(), theme::plain (quor::ui::ChainView::kLabelFontHeight)
                                             .getStringWidth (block.getButtonText()) +
                                         quor::ui::ChainView::kLabelPadding)
            << "not squeezed";
    }
}

// The edit page's knobs are labelled with the plug-in's own names for its parameters: made
// safe and cut to the knob's cell.
TEST_F (OddNameViews, ParameterLabelsShowThePlugInsNamesEscapedAndCut)
{
    std::vector<quor::core::ParameterDescriptor> descriptors;
    const auto odd = oddnames::all();
    for (const auto& name : odd)
    {
        auto& d = descriptors.emplace_back();
        d.id = "p" + std::to_string (descriptors.size());
        d.displayName = name.name;
        d.max = 1.0;
    }
    descriptors[1].shortName = oddnames::kControls; // the short name wins when it is set

    quor::ui::ParameterPage page;
    page.setSize (960, 300);
    page.setParameters ({}, descriptors, {});
    for (int i = 0; i < (int) odd.size(); ++i)
    {
        SCOPED_TRACE (i);
        const auto& label = page.getControl (i)->label;
        const auto font = label.getFont();
        const auto room = label.getBorderSize().subtractedFrom (label.getLocalBounds()).getWidth();
        oddnames::expectShownSafely (label.getText(),
                                     i == 1 ? oddnames::kControls : odd[(size_t) i].name, {}, &font,
                                     (float) room);
    }

    // The edit page with these knobs: "odd-names-knobs.png" for scripts/screenshots.sh.
    quor::ui::EditView edit;
    edit.setSize (1280, 400);
    edit.setState (
        { .header = juce::String::fromUTF8 ("Odd\\x1b[2J\\x07\\nName     \xc2\xb7     track 01"),
          .slotHasPlugin = true,
          .descriptors = descriptors });
    quor::ui::testing::writeScreenshot (edit, "odd-names-knobs");

    // Narrower cells cut the names shorter, still before an escape.
    page.setSize (480, 300);
    const auto& label = page.getControl (0)->label;
    const auto font = label.getFont();
    oddnames::expectShownSafely (label.getText(), odd[0].name, {}, &font, (float) label.getWidth());
}

} // namespace
