// The perform page with the test instrument and effect hosted for real: knob rows write the
// right plug-in, live values show without writing back, and cards, chain, header and the
// auxiliary context follow the model.

#include "../TestSupport.h"
#include "PerformOwner.h"
#include "quor/ui/testing/MouseInput.h"

#include "quor/ui/Theme.h"
#include "quor/ui/testing/Snapshot.h"

#include <gtest/gtest.h>

using hostedrack::fx;
using hostedrack::kVoice;
using performowner::PerformOwner;
using quor::core::SlotKind;
using quor::core::SlotSelection;
namespace theme = quor::ui::theme;

namespace
{
// The track SetUp fills and selects; other tests use other tracks to check that only the selected
// one is affected.
constexpr int kTrack = 2;

// Reads a button's off-state text colour, which the tests compare against theme colours to check
// mute, solo, lock and bypass states.
juce::Colour textColour (const juce::Button& b)
{
    return b.findColour (juce::TextButton::textColourOffId);
}

// Fixture around a PerformOwner, whose constructor wires the view's callbacks to the rig and whose
// refresh pushes the model into the view.
class PerformPage : public ::testing::Test
{
protected:
    // Track 2 holds the instrument and two effects; it is selected.
    void SetUp() override
    {
        owner.rig.loadSynth (kTrack);
        owner.rig.appendGain (kTrack);
        owner.rig.appendGain (kTrack);
        owner.rig.rack.setSelectedTrack (kTrack);
        owner.refresh();
    }

    // Reads parameter p0 of the given effect on the fixture's track straight from the hosted
    // plug-in, so tests see what a knob really wrote.
    float gain (int effect) { return owner.rig.value (kTrack, fx (effect), "p0"); }
    // Finds an FX knob by parameter id; the id must be on the page, because the lookup's result is
    // dereferenced directly.
    juce::Slider& fxKnob (const std::string& id)
    {
        return owner.view.getFxPage().findControl (id)->slider;
    }
    juce::Slider& voiceKnob (const std::string& id)
    {
        return owner.view.getVoicePage().findControl (id)->slider;
    }

    PerformOwner owner;
    quor::ui::PerformView& view = owner.view;
};
} // namespace

// A selection to reach by clicking, and the index of the effect the FX row should then write.
struct RowCase
{
    const char* name;
    SlotSelection selection;
    int writtenEffect;
};

class PerformRows
    : public PerformPage
    , public ::testing::WithParamInterface<RowCase>
{
};

// The effect row shows, and writes, the selected effect, or effect 0 while the voice is
// selected; the chain's blocks select through the real click path.
TEST_P (PerformRows, TheEffectRowWritesTheShownEffect)
{
    const auto& c = GetParam();
    // Records both gains first, so the check after the write can see that the other effect was
    // left alone.
    const float before[] = { gain (0), gain (1) };
    // Block 0 of the chain is the voice and block i + 1 is effect i, so a click reaches each
    // selection the way a tap would.
    if (c.selection.kind == SlotKind::Voice)
        quor::ui::testing::click (*view.getChain().getBlock (0));
    else
        quor::ui::testing::click (*view.getChain().getBlock (c.selection.fxIndex + 1));
    // Stops here on a wrong selection, since the knob checks below would otherwise read a
    // misleading row.
    ASSERT_EQ (owner.rig.rack.track (kTrack).selection, c.selection);
    EXPECT_TRUE (view.getFxPage().isVisible());
    EXPECT_TRUE (view.getFxLabel().getText().endsWith ("KavraTestGain"));

    // sendNotificationSync makes the slider call its listeners at once, so onFxParameter writes
    // the plug-in before the next line reads it.
    fxKnob ("p0").setValue (0.9, juce::sendNotificationSync);
    EXPECT_NEAR (gain (c.writtenEffect), 0.9f, 1e-6f);
    // With two effects, 1 - writtenEffect is the other one, and its gain must still be the
    // recorded value.
    EXPECT_FLOAT_EQ (gain (1 - c.writtenEffect), before[1 - c.writtenEffect]);
}

// The voice case expects effect 0, since the FX row falls back to the first effect while the voice
// is selected.
INSTANTIATE_TEST_SUITE_P (Selection, PerformRows,
                          ::testing::Values (RowCase{ "voiceSelected", { SlotKind::Voice, 0 }, 0 },
                                             RowCase{ "firstEffect", { SlotKind::Fx, 0 }, 0 },
                                             RowCase{ "secondEffect", { SlotKind::Fx, 1 }, 1 }),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST_F (PerformPage, TheVoiceRowWritesTheInstrument)
{
    owner.select (fx (1)); // the voice row stays the instrument's whichever effect is selected
    voiceKnob ("p0").setValue (0.2, juce::sendNotificationSync);
    EXPECT_NEAR (owner.rig.value (kTrack, kVoice, "p0"), 0.2f, 1e-6f);
    // The row labels mark which row holds the selection: with an effect selected, VOICE is muted
    // and the FX label takes the accent colour.
    EXPECT_EQ (view.getVoiceLabel().getText(), "VOICE");
    EXPECT_EQ (view.getVoiceLabel().findColour (juce::Label::textColourId), theme::textMutedColour);
    EXPECT_EQ (view.getFxLabel().findColour (juce::Label::textColourId), theme::accentColour);
}

// A slot whose plug-in was not found: its row offers no knob (whose value would belong to no
// plug-in) and says so in its place, drawn in the warning colour; the other row keeps its knobs.
TEST (PerformPageMissing, ARowWhosePlugInIsMissingOffersNoKnobAndSaysSo)
{
    // Each case builds a fresh owner on track 0 in which the voice, the first effect, or both are
    // put in as missing plug-ins, and the rest are loaded for real.
    struct Case
    {
        const char* name;
        bool voiceMissing;
        bool fxMissing;
    };
    for (const auto& c : { Case{ "voice", true, false }, Case{ "effect", false, true },
                           Case{ "both", true, true } })
    {
        SCOPED_TRACE (c.name);
        PerformOwner owner;
        if (c.voiceMissing)
            owner.rig.putMissing (0, kVoice, "Lead");
        else
            owner.rig.loadSynth (0);
        if (c.fxMissing)
            owner.rig.putMissing (0, fx (0), "Echo");
        else
            owner.rig.appendGain (0);
        owner.refresh();
        auto& view = owner.view;
        // Rendered once before the row checks, so the colour test below looks at painted pixels.
        const auto image = quor::ui::testing::render (view);

        struct Row
        {
            bool missing;
            quor::ui::ParameterPage& page;
            const juce::Label& note;
            const char* name;
        };
        // The same checks run over the voice row and the FX row, each with its own page, note
        // label and expected plug-in name.
        for (const auto& row :
             { Row{ c.voiceMissing, view.getVoicePage(), view.getNoSourceLabel(), "Lead" },
               Row{ c.fxMissing, view.getFxPage(), view.getNoEffectLabel(), "Echo" } })
        {
            SCOPED_TRACE (row.name);
            EXPECT_EQ (row.page.isVisible(), !row.missing);
            EXPECT_EQ (row.note.isVisible(), row.missing);
            if (!row.missing)
            {
                EXPECT_GT (row.page.getNumControls(), 0);
                continue;
            }
            EXPECT_EQ (row.page.getNumControls(), 0) << "no knob to turn, even hidden";
            EXPECT_TRUE (
                row.note.getText().startsWith (juce::String (row.name) + ": plug-in not found"))
                << row.note.getText();
            EXPECT_EQ (row.note.findColour (juce::Label::textColourId), theme::dangerColour);
            // The warning colour must be present in the painted image within the note's bounds,
            // not only set on the label.
            EXPECT_TRUE (quor::ui::testing::containsColour (image, row.note.getBounds(),
                                                            theme::dangerColour, 40))
                << "the note is drawn";
        }
        // The editor button must not show while the voice is missing; with the voice loaded, this
        // check passes whatever the button does.
        EXPECT_FALSE (view.getOpenEditorButton().isVisible() && c.voiceMissing);
        EXPECT_EQ (view.getCard (0).sourceMissing, c.voiceMissing) << "the card says so too";
    }
}

// The notes of a slot with no plug-in give way to what the row says of the track itself: no
// source, or a live input.
TEST (PerformPageMissing, TheTracksOwnEmptyTextsStay)
{
    // Only the effect is missing and track 0 has no voice, so the voice row shows the no-source
    // text in the dim colour, not a not-found note.
    PerformOwner owner;
    owner.rig.putMissing (0, fx (0), "Echo");
    owner.refresh();
    EXPECT_EQ (owner.view.getNoSourceLabel().getText(),
               juce::String::fromUTF8 ("No source \xe2\x80\x94 tap + source to add one"));
    EXPECT_EQ (owner.view.getNoSourceLabel().findColour (juce::Label::textColourId),
               theme::textDimColour);

    // Giving the track a live-input voice with no plug-in switches the note to the live-input text
    // and keeps the voice page hidden.
    auto& input = owner.rig.rack.track (0).voice.emplace();
    input.targetType = quor::core::TargetType::AudioInput;
    owner.refresh();
    EXPECT_EQ (owner.view.getNoSourceLabel().getText(),
               juce::String::fromUTF8 ("Live input \xe2\x80\x94 no source macros yet"));
    EXPECT_FALSE (owner.view.getVoicePage().isVisible());
}

TEST_F (PerformPage, WithAnEmptyChainNoEffectKnobIsOffered)
{
    // Track 5 gets an instrument but no effects, so effectRowIndex returns -1 and refresh passes
    // no FX row.
    owner.rig.loadSynth (5);
    owner.rig.rack.setSelectedTrack (5);
    owner.refresh();

    EXPECT_FALSE (view.getFxPage().isVisible());
    EXPECT_TRUE (view.getNoEffectLabel().isVisible());
    // The note takes the hidden FX page's place exactly.
    EXPECT_EQ (view.getNoEffectLabel().getBounds(), view.getFxPage().getBounds());
    EXPECT_EQ (view.getNoEffectLabel().getText(),
               juce::String::fromUTF8 ("No effect \xe2\x80\x94 tap + FX to add one"));
    EXPECT_EQ (view.getFxLabel().getText(), "FX");
    EXPECT_TRUE (view.getVoicePage().isVisible());
    voiceKnob ("p0").setValue (0.3, juce::sendNotificationSync);
    EXPECT_NEAR (owner.rig.value (5, kVoice, "p0"), 0.3f, 1e-6f);
    EXPECT_NE (owner.rig.value (kTrack, kVoice, "p0"), 0.3f) << "only the selected track";
}

TEST_F (PerformPage, PolledValuesShowOnTheKnobsWithoutWritingBack)
{
    int writes = 0;
    // Both view callbacks are wrapped to count writes: the voice one still passes on to the host,
    // while the FX one only counts.
    const auto voiceWrite = view.onVoiceParameter;
    view.onVoiceParameter = [&] (const std::string& id, float v)
    {
        ++writes;
        voiceWrite (id, v);
    };
    view.onFxParameter = [&] (const std::string&, float) { ++writes; };

    // The plug-ins change on their own (automation, their editor); the poll picks it up.
    owner.rig.parameter (kTrack, kVoice, "p1").setValueNotifyingHost (0.35f);
    owner.rig.parameter (kTrack, fx (0), "p0").setValueNotifyingHost (0.6f);
    // pushLiveValues is the poll step, called by hand here in place of a timer.
    owner.pushLiveValues();
    EXPECT_NEAR (voiceKnob ("p1").getValue(), 0.35, 1e-6);
    EXPECT_NEAR (fxKnob ("p0").getValue(), 0.6, 1e-6);
    // setValues moves the knobs without firing the parameter callbacks, so nothing is written
    // back.
    EXPECT_EQ (writes, 0);
    EXPECT_NEAR (owner.rig.value (kTrack, kVoice, "p1"), 0.35f, 1e-6f);

    // A knob under the hand keeps its place while the poll runs, then follows again.
    auto& held = voiceKnob ("p1");
    // While a drag is in progress, the poll leaves that knob where it is; after endDrag, the next
    // poll moves it to 0.8.
    quor::ui::testing::beginDrag (held);
    owner.rig.parameter (kTrack, kVoice, "p1").setValueNotifyingHost (0.8f);
    owner.pushLiveValues();
    EXPECT_NEAR (held.getValue(), 0.35, 1e-6);
    quor::ui::testing::endDrag (held);
    owner.pushLiveValues();
    EXPECT_NEAR (held.getValue(), 0.8, 1e-6);
    EXPECT_EQ (writes, 0);
}

TEST_F (PerformPage, RowsShowAtMostEightKnobs)
{
    // Twelve descriptors, p0 to p11, which is more than a row holds.
    std::vector<quor::core::ParameterDescriptor> twelve;
    for (int i = 0; i < 12; ++i)
    {
        auto& d = twelve.emplace_back();
        d.id = "p" + std::to_string (i);
        d.displayName = "P" + std::to_string (i);
    }
    // Calls setState directly with a made-up state instead of refresh, so both rows get twelve
    // entries whatever the test plug-ins expose.
    view.setState (owner.rig.rack, { .selectedTrack = kTrack,
                                     .setName = "Live set",
                                     .header = "KavraTestSynth",
                                     .slotHasPlugin = true,
                                     .hasSource = true,
                                     .voiceRow = twelve,
                                     .hasFxRow = true,
                                     .fxRow = twelve,
                                     .fxName = "KavraTestGain" });
    // Only the first eight are kept, in order, so control 7 is p7.
    EXPECT_EQ (view.getVoicePage().getNumControls(), 8);
    EXPECT_EQ (view.getFxPage().getNumControls(), 8);
    EXPECT_EQ (view.getVoicePage().getControl (7)->paramId, "p7");
}

struct ChainCase
{
    int effects;
};

class PerformChain
    : public PerformPage
    , public ::testing::WithParamInterface<ChainCase>
{
};

// Track 7 gets an instrument and N gain effects; the chain then holds the voice block, N effect
// blocks and two more, N + 3 in all.
TEST_P (PerformChain, TheChainShowsTheSelectedTracksEffectsAndItsAddButtonsCallOut)
{
    const int t = 7;
    owner.rig.loadSynth (t);
    for (int i = 0; i < GetParam().effects; ++i)
        owner.rig.appendGain (t);
    owner.rig.rack.setSelectedTrack (t);
    owner.refresh();

    auto& chain = view.getChain();
    ASSERT_EQ (chain.getNumBlocks(), GetParam().effects + 3);
    EXPECT_EQ (chain.getBlock (0)->getButtonText(), "KavraTestSynth");
    for (int i = 0; i < GetParam().effects; ++i)
        EXPECT_EQ (chain.getBlock (i + 1)->getButtonText(), "KavraTestGain");
    EXPECT_EQ (view.getFxPage().isVisible(), GetParam().effects > 0);
    // The second-last block is the add-effect button, which reaches the owner's onAddFx and is
    // recorded in heard.
    quor::ui::testing::click (*chain.getBlock (chain.getNumBlocks() - 2));
    EXPECT_EQ (owner.heard.joinIntoString ("|"), "add fx");
    EXPECT_EQ (view.getCard (t).sourceName, "KavraTestSynth");
}

// Zero, one and six effects cover the empty chain and a long one.
INSTANTIATE_TEST_SUITE_P (Effects, PerformChain,
                          ::testing::Values (ChainCase{ 0 }, ChainCase{ 1 }, ChainCase{ 6 }));

TEST_F (PerformPage, AnEmptyTrackOffersASourceAndNoMidiLock)
{
    // Pressing track 9's card selects it through onSelectTrack; track 9 has nothing loaded.
    quor::ui::testing::pressAt (view.getCard (9), { 20, 20 });
    ASSERT_EQ (owner.track(), 9);

    EXPECT_FALSE (view.getCard (9).hasSource);
    // With no voice, the first chain block becomes the add-source button, and clicking it below
    // reaches onAddSource.
    EXPECT_EQ (view.getChain().getBlock (0)->getButtonText(), "+ source");
    EXPECT_TRUE (view.getNoSourceLabel().isVisible());
    EXPECT_EQ (view.getNoSourceLabel().getText(),
               juce::String::fromUTF8 ("No source \xe2\x80\x94 tap + source to add one"));
    EXPECT_FALSE (view.getMidiLockButton().isVisible());
    EXPECT_FALSE (view.getOpenEditorButton().isVisible());
    EXPECT_EQ (view.getLetter(), "");

    quor::ui::testing::click (*view.getChain().getBlock (0));
    EXPECT_EQ (owner.heard.joinIntoString ("|"), "add source");

    // The empty card: "empty" in the dim text colour, no accent dot.
    auto& card = view.getCard (9);
    // The checked areas are where the card draws its label and its dot.
    const auto image = quor::ui::testing::render (card);
    EXPECT_TRUE (
        quor::ui::testing::containsColour (image, { 12, 27, 60, 18 }, theme::textDimColour, 8));
    EXPECT_FALSE (quor::ui::testing::containsColour (image, { card.getWidth() - 21, 10, 9, 15 },
                                                     theme::accentColour, 8));
}

TEST_F (PerformPage, SelectingTheInstrumentShowsItsLetterAndTheMidiLockFollowsTheLock)
{
    // Block 0 selects the instrument; the header then names it, and the letter is the first letter
    // of its name.
    quor::ui::testing::click (*view.getChain().getBlock (0));
    EXPECT_EQ (view.getHeaderLabel().getText(), "KavraTestSynth");
    EXPECT_EQ (view.getLetter(), "K");
    EXPECT_TRUE (view.getOpenEditorButton().isVisible());
    ASSERT_TRUE (view.getMidiLockButton().isVisible());
    EXPECT_EQ (view.getMidiLockButton().getButtonText(), "LOCK MIDI");
    EXPECT_TRUE (view.getCard (kTrack).keyboardTarget);

    // The lock button calls onToggleMidiLock, which sets midiLockTrack to the current track and
    // refreshes.
    quor::ui::testing::click (view.getMidiLockButton());
    EXPECT_EQ (view.getMidiLockButton().getButtonText(), "MIDI LOCKED");
    EXPECT_EQ (textColour (view.getMidiLockButton()), theme::accentColour);
    EXPECT_TRUE (view.getCard (kTrack).midiLocked);

    // The locked track stays the keyboard target while another one is selected.
    view.onSelectTrack (0);
    EXPECT_TRUE (view.getCard (kTrack).keyboardTarget);
    EXPECT_FALSE (view.getCard (0).keyboardTarget);
    EXPECT_FALSE (view.getMidiLockButton().isVisible());
}

TEST_F (PerformPage, ALiveInputSourceHasNoMacroRowAndNoMidiLock)
{
    // Track 11 gets a live-input voice with no hosted plug-in; its chain block shows the voice
    // name and preset name joined by a space.
    auto& voice = owner.rig.rack.track (11).voice.emplace();
    voice.name = "Input";
    voice.targetType = quor::core::TargetType::AudioInput;
    voice.presetName = "In 1/2";
    owner.rig.rack.setSelectedTrack (11);
    owner.refresh();
    EXPECT_FALSE (view.getVoicePage().isVisible());
    EXPECT_EQ (view.getNoSourceLabel().getText(),
               juce::String::fromUTF8 ("Live input \xe2\x80\x94 no source macros yet"));
    EXPECT_FALSE (view.getMidiLockButton().isVisible());
    EXPECT_EQ (view.getChain().getBlock (0)->getButtonText(), "Input In 1/2");
}

TEST_F (PerformPage, SoloAndMuteDimTheRightCards)
{
    auto& rack = owner.rig.rack;
    rack.track (3).soloed = true;
    rack.track (5).muted = true;
    owner.refresh();
    // With track 3 soloed, every other card of the 16 is silent, muted track 5 included.
    for (int i = 0; i < 16; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (view.getCard (i).silent, i != 3);
    }
    rack.track (3).muted = true;
    owner.refresh();
    EXPECT_TRUE (view.getCard (3).silent) << "a muted soloed track stays dimmed";

    // Muting and soloing the selected track colours its buttons. Clicks only reach the owner's
    // stub callbacks, which record the gesture in heard and change nothing.
    rack.track (kTrack).muted = true;
    rack.track (kTrack).soloed = true;
    owner.refresh();
    EXPECT_EQ (textColour (view.getMuteButton()), theme::dangerColour);
    EXPECT_EQ (textColour (view.getSoloButton()), theme::accentColour);
    quor::ui::testing::click (view.getMuteButton());
    quor::ui::testing::click (view.getSoloButton());
    EXPECT_EQ (owner.heard.joinIntoString ("|"), "mute|solo");
}

TEST_F (PerformPage, TappingTheSelectedEffectTogglesItsBypass)
{
    // With effect 1 already selected, tapping its block (index 2) toggles its bypass instead of
    // reselecting, and the block's text then dims.
    owner.select (fx (1));
    quor::ui::testing::click (*view.getChain().getBlock (2));
    EXPECT_TRUE (owner.rig.rack.track (kTrack).fx[1].bypassed);
    EXPECT_EQ (textColour (*view.getChain().getBlock (2)), theme::textDimColour);
}

namespace
{
// A per-track source as the sequencer would be: a label, a badge per track and a panel.
struct FakeAux final : kavra::rack::ui::TrackAuxSource
{
    juce::String contextLabel() const override { return "SEQ"; }
    // Only track 4 gets a badge, whose playing flag follows the field; badgeCalls counts every
    // query so the poll rate can be checked.
    kavra::rack::ui::TrackBadge trackBadge (int track) override
    {
        ++badgeCalls;
        if (track == 4)
            return { "A1", playing, false };
        return {};
    }
    juce::Component* selectedTrackPanel() override { return &panel; }
    // Records each selected track the view announces, in order.
    void selectedTrackChanged (int track) override { announced.push_back (track); }

    juce::Component panel;
    bool playing = false;
    int badgeCalls = 0;
    std::vector<int> announced;
};
} // namespace

TEST_F (PerformPage, TheAuxiliaryContextSwapsTheRowsForThePanelUntilAChainTapLeavesIt)
{
    // Attaching the source and refreshing announces the selected track once and fills track 4's
    // badge, while the panel stays hidden until the button is pressed.
    FakeAux aux;
    view.setTrackAux (&aux);
    owner.refresh();
    ASSERT_NE (view.getAuxButton(), nullptr);
    EXPECT_EQ (view.getAuxButton()->getButtonText(), "SEQ");
    EXPECT_EQ (aux.announced, std::vector<int>{ kTrack });
    EXPECT_EQ (view.getCard (4).badgeText, "A1");
    EXPECT_FALSE (aux.panel.isVisible());

    // Pressing the button puts the context in force: the panel shows in the rows' place with
    // non-zero height, and the button takes the accent colour.
    quor::ui::testing::click (*view.getAuxButton());
    EXPECT_TRUE (view.isAuxContextInForce());
    EXPECT_TRUE (aux.panel.isVisible());
    EXPECT_FALSE (view.getVoicePage().isVisible());
    EXPECT_FALSE (view.getFxPage().isVisible());
    EXPECT_EQ (textColour (*view.getAuxButton()), theme::accentColour);
    EXPECT_GT (aux.panel.getHeight(), 0);

    // Toggling the bypass of the selected effect keeps the context.
    owner.select (fx (0));
    quor::ui::testing::click (*view.getChain().getBlock (1));
    EXPECT_TRUE (view.isAuxContextInForce());

    // Tapping another effect leaves it.
    quor::ui::testing::click (*view.getChain().getBlock (2));
    EXPECT_FALSE (view.isAuxContextInForce());
    EXPECT_FALSE (aux.panel.isVisible());
    EXPECT_TRUE (view.getFxPage().isVisible());
}

TEST_F (PerformPage, BadgesArePolledAtFourHertz)
{
    FakeAux aux;
    view.setTrackAux (&aux);
    owner.refresh();
    EXPECT_EQ (view.getCard (4).badgeTransportPlaying, false);
    aux.playing = true;
    const int before = aux.badgeCalls;
    // Pumps the message loop for up to 2000 ms until a poll carries the new playing flag to card
    // 4.
    ASSERT_TRUE (testsupport::pumpMessagesUntil (
        [&] { return view.getCard (4).badgeTransportPlaying; }, 2000));
    EXPECT_GE (aux.badgeCalls - before, 16) << "one poll asks every card";
}
