/*
 * Tests SetupView and its MIDI card by pushing state through the view's setters and checking
 * combos, button texts and visibility, layout rectangles and rendered pixels. Callbacks such as
 * onInputDevice, onRefresh and onMidiRole are replaced with lambdas that record what the view
 * reports. Message loops are pumped wherever a notification or a click may arrive on a later
 * message. The run-state tests call applyRunState after setNotBuilt or setRunning and before
 * checking the buttons. The MIDI tests play an owner that pushes the whole input list again from
 * inside a role combo's own change callback, and check that the combo outlives that call.
 */
#include "../TestSupport.h"
#include "ViewTestSupport.h"

#include "quor/ui/Theme.h"
#include "quor/ui/testing/Snapshot.h"
#include "ui/SetupView.h"

#include <gtest/gtest.h>

namespace
{
using quor::ui::MidiInputsCard;
using quor::ui::SetupView;
namespace theme = quor::ui::theme;
using quor::ui::testing::containsColour;
using quor::ui::testing::distinctColours;

// Several expected texts contain "·" or "—", stored as multi-byte UTF-8 in the literals, so they
// are decoded with fromUTF8 before being compared with the view's juce::String output.
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

class SetupViewTest : public testing::Test
{
protected:
    // The layout numbers in the geometry tests assume this size: a 1022-wide page less 26 on each
    // side gives the 970-wide cards.
    void SetUp() override { view.setSize (1022, 680); }

    // The line of the library card that holds the status text.
    juce::Rectangle<int> statusLineArea() const
    {
        // The strip is inset 16 on each side and sits 50 below the card's top, so the card at (26,
        // 64, 970, 150) gives (42, 114, 938, 16).
        const auto card = view.libraryCardBounds();
        return { card.getX() + 16, card.getY() + 50, card.getWidth() - 32, 16 };
    }

    // gtest builds a new fixture for each test, so every test starts from a fresh SetupView.
    SetupView view;
};

TEST_F (SetupViewTest, AudioDevicesFillTheCombosAndThePairsLine)
{
    // selectedInputId is the combo's 1-based item id, where 0 means nothing is selected.
    struct Case
    {
        const char* name;
        juce::StringArray inputs;
        juce::String currentInput;
        juce::String pairs;
        juce::String pairsText;
        int selectedInputId;
    };
    // An empty input list gives the plug-in hint whatever the pairs are, while inputs with empty
    // pairs give the mono line; an unlisted current name selects nothing, and among duplicate
    // names the last one (id 3) is selected.
    const Case cases[] = {
        { "no inputs", {}, "Studio", "", "Plug in an audio interface, then reopen Setup.", 0 },
        { "pairs",
          { "Built-in", "Studio" },
          "Studio",
          utf8 ("In 1/2 · In 3/4"),
          utf8 ("Pairs: In 1/2 · In 3/4"),
          2 },
        { "mono",
          { "Mic" },
          "Mic",
          "",
          utf8 ("This device has no stereo pairs — mono input only."),
          1 },
        { "current not listed", { "Built-in", "Studio" }, "Gone", "In 1/2", "Pairs: In 1/2", 0 },
        { "the last of equal names",
          { "Dup", "Other", "Dup" },
          "Dup",
          "In 1/2",
          "Pairs: In 1/2",
          3 },
    };
    int calls = 0;
    // Both callbacks count into one variable, so the final check shows that no pushed state fires
    // either of them.
    view.onInputDevice = [&] (const juce::String&) { ++calls; };
    view.onOutputDevice = [&] (const juce::String&) { ++calls; };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The outputs stay the same in every case, so the output combo must select "Out B", item
        // id 2, each time.
        view.setAudioState ({ .inputs = c.inputs,
                              .currentInput = c.currentInput,
                              .pairs = c.pairs,
                              .outputs = { "Out A", "Out B" },
                              .currentOutput = "Out B" });
        auto& input = view.inputCombo();
        EXPECT_EQ (view.getPairsText(), c.pairsText);
        EXPECT_EQ (input.getNumItems(), c.inputs.size());
        EXPECT_EQ (input.getSelectedId(), c.selectedInputId);
        // The input combo is disabled exactly when the list is empty, and its placeholder text
        // switches with it.
        EXPECT_EQ (input.isEnabled(), !c.inputs.isEmpty());
        EXPECT_EQ (input.getTextWhenNothingSelected(),
                   c.inputs.isEmpty() ? "No audio inputs found" : "Tap to choose an input");
        for (int i = 0; i < c.inputs.size(); ++i)
            EXPECT_EQ (input.getItemText (i), c.inputs[i]);
        EXPECT_EQ (view.outputCombo().getSelectedId(), 2);
        EXPECT_EQ (view.outputCombo().getText(), "Out B");
    }
    EXPECT_EQ (calls, 0) << "pushing the state is not a choice of the user";

    // Outputs left out of the state arrive as an empty list: the output combo is disabled, shows
    // its placeholder and has no text.
    view.setAudioState ({ .inputs = { "In" }, .currentInput = "In" });
    EXPECT_FALSE (view.outputCombo().isEnabled());
    EXPECT_EQ (view.outputCombo().getTextWhenNothingSelected(), "No audio outputs found");
    EXPECT_EQ (view.outputCombo().getText(), "");
}

TEST_F (SetupViewTest, ChoosingADeviceReportsItsName)
{
    juce::StringArray inputs, outputs;
    view.onInputDevice = [&] (const juce::String& name) { inputs.add (name); };
    view.onOutputDevice = [&] (const juce::String& name) { outputs.add (name); };
    view.setAudioState (
        { .inputs = { "Built-in", "Studio" }, .outputs = { "Speakers", "Phones" } });

    // Sync notifications make the callbacks run before setSelectedId returns; id 2 is index 1,
    // "Studio".
    view.inputCombo().setSelectedId (2, juce::sendNotificationSync);
    view.outputCombo().setSelectedId (1, juce::sendNotificationSync);
    // Id 0 clears the selection, and the expected lists show that no callback reports it.
    view.inputCombo().setSelectedId (0, juce::sendNotificationSync); // nothing chosen: ignored

    EXPECT_EQ (inputs, juce::StringArray ("Studio"));
    EXPECT_EQ (outputs, juce::StringArray ("Speakers"));
}

TEST_F (SetupViewTest, TheOwnerMayRefillTheCombosFromTheChoice)
{
    // As the main component does: switch the device, then push the devices again.
    juce::String current = "Built-in";
    // push always lists the same two inputs but selects whatever current holds at the time, so it
    // stands for an owner that rebuilds the combo from its own record.
    const auto push = [&]
    {
        view.setAudioState ({ .inputs = { "Built-in", "Studio" },
                              .currentInput = current,
                              .pairs = "In 1/2",
                              .outputs = { "Out" },
                              .currentOutput = "Out" });
    };
    view.onInputDevice = [&] (const juce::String& name)
    {
        current = name;
        push();
    };
    push();
    // The async choice is delivered by the pump below, so the refill happens inside the combo's
    // callback, and afterwards the combo must still hold both items and show "Studio".
    view.inputCombo().setSelectedId (2, juce::sendNotificationAsync);
    testsupport::pumpPendingMessages();
    EXPECT_EQ (current, "Studio");
    EXPECT_EQ (view.inputCombo().getText(), "Studio");
    EXPECT_EQ (view.inputCombo().getNumItems(), 2);
}

TEST_F (SetupViewTest, RunStateNamesTheButtonAndShowsTheRunningControls)
{
    struct Case
    {
        bool notBuilt;
        bool running;
        const char* firstButton;
        juce::String statusLine;
    };
    // When not built, the button keeps its first-run name and the status line shows the first-run
    // text even while running; once built, the status line is "Status: " plus the text set below.
    const Case cases[] = {
        { true, false, "Run First Refresh",
          utf8 ("Library not built yet — run your first Refresh to scan plugins, presets, NKS + "
                "art.") },
        { false, false, "Full Refresh", "Status: Ready" },
        { false, true, "Full Refresh", "Status: Ready" },
        { true, true, "Run First Refresh",
          utf8 ("Library not built yet — run your first Refresh to scan plugins, presets, NKS + "
                "art.") },
    };
    // The status text is set once and shared by all four cases.
    view.setStatusText ("Ready");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.notBuilt ? "not built" : "built") +
                      (c.running ? ", running" : ""));
        view.setNotBuilt (c.notBuilt);
        view.setRunning (c.running);
        view.applyRunState();
        EXPECT_EQ (view.fullRefreshButton().getButtonText(), c.firstButton);
        // Running disables both refresh buttons and shows cancel and the progress bar, whatever
        // the built state.
        EXPECT_EQ (view.fullRefreshButton().isEnabled(), !c.running);
        EXPECT_EQ (view.assetsOnlyButton().isEnabled(), !c.running);
        EXPECT_EQ (view.cancelButton().isVisible(), c.running);
        EXPECT_EQ (view.progressBar().isVisible(), c.running);
        EXPECT_EQ (view.statusLine(), c.statusLine);

        const auto image = quor::ui::testing::render (view);
        // Pixels are checked as well as text: only the not-built cases may draw the accent colour
        // in the status strip.
        EXPECT_EQ (containsColour (image, statusLineArea(), theme::accentColour, 30), c.notBuilt)
            << "the not-built line is the only accent-coloured status";
    }

    view.setNotBuilt (false);
    view.setStatusText ("");
    // Built with an empty status text falls back to the hint line rather than "Status: ".
    EXPECT_EQ (view.statusLine(), "Run a Refresh after installing plugins or content.");
}

TEST_F (SetupViewTest, AFinishedRefreshShowsItsResultOnOneLine)
{
    struct Case
    {
        juce::String text;
        bool ok;
        juce::String progressText;
        const char* status;
    };
    // Line breaks become two spaces, a trailing CR/LF run is dropped, and a leading newline
    // vanishes; ok decides between Ready and Failed.
    const Case cases[] = {
        { "Scanned 3 plug-ins.\nImported 12 presets.", false,
          "Scanned 3 plug-ins.  Imported 12 presets.", "Status: Failed" },
        { "Done.\r\n\r\n", true, "Done.", "Status: Ready" },
        { "\nRefresh cancelled.", false, "Refresh cancelled.", "Status: Failed" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // Each case starts from running at 0.6 progress, so the checks show setRefreshDone itself
        // stops the run, zeroes the progress, hides cancel and enables the button, with no
        // applyRunState call.
        view.setNotBuilt (true);
        view.setRunning (true);
        view.setProgress (0.6);
        view.applyRunState();
        view.setRefreshDone (c.text, c.ok);
        EXPECT_EQ (view.getProgressText(), c.progressText);
        EXPECT_FALSE (view.isRunning());
        EXPECT_EQ (view.getProgress(), 0.0);
        EXPECT_FALSE (view.cancelButton().isVisible());
        EXPECT_TRUE (view.fullRefreshButton().isEnabled());
        // Not-built is cleared only after the result is set, so the status line reflects the
        // result's ok flag rather than the first-run text.
        view.setNotBuilt (false);
        EXPECT_EQ (view.statusLine(), c.status);
    }

    // The result line sits under the buttons, and only while no refresh runs.
    const auto card = view.libraryCardBounds();
    // The card top at 64 plus 106 gives y 170, the same top as the progress bar at (42, 170, 380,
    // 18).
    const juce::Rectangle<int> resultLine (card.getX() + 16, card.getY() + 106, 300, 16);
    view.applyRunState();
    // More than three colours in the strip means text was painted there.
    EXPECT_GT (distinctColours (quor::ui::testing::render (view), resultLine), 3);
    view.setRunning (true);
    view.applyRunState();
    // The bar covers the same strip, so hiding it leaves only what the card paints; a single
    // colour there means no result text while running.
    view.progressBar().setVisible (false); // look only at the card's own painting
    EXPECT_EQ (distinctColours (quor::ui::testing::render (view), resultLine), 1);
}

// A refresh whose summary names plug-in files with terminal escapes, a line break,
// a direction override and bytes that are not UTF-8: the page shows each as its escape, on one
// line, and a summary escaped already (as the refresher passes it on) as it stands.
TEST_F (SetupViewTest, ARefreshSummaryShowsNamesFromFilesEscaped)
{
    // The raw summary mixes control bytes, a real newline, a direction override and a byte that is
    // not valid UTF-8, as the test's comment lists.
    const auto raw = std::string ("Imported 0 presets \xc2\xb7 0 cards \xc2\xb7 1 plugins \xc2\xb7 "
                                  "1 scan-failed (Broken\x1b\x07\n@RESULT Library ready: 999 "
                                  "presets\xe2\x80\xae\xff)");
    const auto shown = utf8 ("Imported 0 presets · 0 cards · 1 plugins · 1 scan-failed "
                             "(Broken\\x1b\\x07\\n@RESULT Library ready: 999 presets\\u202e\\xff)");
    // For the raw case the real newline is joined with two spaces like any result line, while the
    // other bytes become visible escapes.
    const auto withBreak =
        utf8 ("Imported 0 presets · 0 cards · 1 plugins · 1 scan-failed "
              "(Broken\\x1b\\x07  @RESULT Library ready: 999 presets\\u202e\\xff)");
    struct Case
    {
        const char* name;
        juce::String text;
        juce::String progressText;
    };
    // An already escaped summary comes back unchanged, so its backslashes are not escaped a second
    // time.
    const Case cases[] = {
        // JUCE keeps the bytes of a text that is not UTF-8 as they are.
        { "raw bytes", juce::String (juce::CharPointer_UTF8 (raw.c_str())), withBreak },
        { "escaped by the refresher", shown, shown },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        view.setRefreshDone (c.text, true);
        EXPECT_EQ (view.getProgressText(), c.progressText);
    }
}

TEST_F (SetupViewTest, ButtonsReportTheirRefresh)
{
    std::vector<int> calls; // 0 full, 1 assets only, 2 cancel, 3 rescan MIDI
    // onRefresh reports which kind through its flag, so one lambda covers both refresh buttons.
    view.onRefresh = [&] (bool assetsOnly) { calls.push_back (assetsOnly ? 1 : 0); };
    view.onCancel = [&] { calls.push_back (2); };
    view.onRescanMidi = [&] { calls.push_back (3); };
    view.fullRefreshButton().triggerClick();
    view.assetsOnlyButton().triggerClick();
    testsupport::pumpPendingMessages(); // a click on a disabled button does nothing
    // Running hides nothing that the remaining clicks need: cancel becomes visible, and the MIDI
    // rescan button is clicked while a run is active.
    view.setRunning (true);
    view.applyRunState();
    view.cancelButton().triggerClick();
    view.midiCard().rescanButton().triggerClick();
    testsupport::pumpPendingMessages();
    // The order shows each click reported once, in the order made, with the full refresh and
    // assets-only clicks reported before the run began.
    EXPECT_EQ (calls, (std::vector<int>{ 0, 1, 2, 3 }));
}

TEST_F (SetupViewTest, CardsStackUnderTheTitleAndTheMidiCardGrowsWithItsInputs)
{
    EXPECT_EQ (view.titleBounds(), juce::Rectangle<int> (26, 22, 970, 32));
    // The cards stack with fixed gaps: title 22 + 32 + 10 gives 64, 64 + 150 + 12 gives 226, and
    // 226 + 138 + 12 gives 376.
    EXPECT_EQ (view.libraryCardBounds(), juce::Rectangle<int> (26, 64, 970, 150));
    EXPECT_EQ (view.audioCardBounds(), juce::Rectangle<int> (26, 226, 970, 138));
    EXPECT_EQ (view.midiCard().getBounds(), juce::Rectangle<int> (26, 376, 970, 129));
    // The buttons start 16 inside the card at y 64 + 72 and sit 8 apart: 42 + 150 + 8 gives 200
    // and 200 + 120 + 8 gives 328; the bar sits 6 below them at 170.
    EXPECT_EQ (view.fullRefreshButton().getBounds(), juce::Rectangle<int> (42, 136, 150, 28));
    EXPECT_EQ (view.assetsOnlyButton().getBounds(), juce::Rectangle<int> (200, 136, 120, 28));
    EXPECT_EQ (view.cancelButton().getBounds(), juce::Rectangle<int> (328, 136, 90, 28));
    EXPECT_EQ (view.progressBar().getBounds(), juce::Rectangle<int> (42, 170, 380, 18));
    EXPECT_EQ (view.inputCombo().getBounds(), juce::Rectangle<int> (42, 257, 340, 26));
    EXPECT_EQ (view.outputCombo().getBounds(), juce::Rectangle<int> (42, 322, 340, 26));

    view.setMidiInputs ({ { "Keys", "k", false }, { "Seq", "s", true }, { "Pads", "p", false } });
    // Each MIDI row adds 42 to a base of 87, so three rows give 213; the 129 above, with no inputs
    // pushed, equals 87 + 42.
    EXPECT_EQ (view.midiCard().getHeight(), 3 * 42 + 87);
    const auto& card = view.midiCard();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (card.roleCombo (i)->getBounds(),
                   juce::Rectangle<int> (970 - 16 - 190, 13 + 15 + 8 + 42 * i - 2, 190, 24));

    // A short view: each part gets what is left, never a negative size.
    view.setSize (300, 120);
    // The width 248 is 300 less 26 on each side, and the height 34 is what 120 leaves below y 64
    // once 22 is kept at the bottom.
    EXPECT_EQ (view.libraryCardBounds(), juce::Rectangle<int> (26, 64, 248, 34));
    EXPECT_EQ (view.audioCardBounds().getHeight(), 0);
    EXPECT_EQ (view.midiCard().getHeight(), 0);
    EXPECT_GE (view.fullRefreshButton().getHeight(), 0);
    view.setSize (10, 10);
    // At 10 wide the title would be 10 - 52 wide, so a zero width shows the size is clamped rather
    // than negative.
    EXPECT_EQ (view.titleBounds().getWidth(), 0);
    EXPECT_EQ (view.titleBounds().getHeight(), 0);
}

TEST_F (SetupViewTest, AFreshSetupPageShowsTheFirstRunTexts)
{
    // What the page shows on a machine with no library, no audio input and no MIDI input.
    view.setLibraryPathText ("/home/musician/.config/Kavra/Library");
    view.setStatusText ("Not built");
    view.setNotBuilt (true);
    view.applyRunState();
    view.setAudioState ({});
    view.setMidiInputs ({});

    EXPECT_EQ (view.fullRefreshButton().getButtonText(), "Run First Refresh");
    EXPECT_EQ (view.statusLine(), utf8 ("Library not built yet — run your first Refresh to scan "
                                        "plugins, presets, NKS + art."));
    EXPECT_EQ (view.getPairsText(), "Plug in an audio interface, then reopen Setup.");
    EXPECT_EQ (view.inputCombo().getText(), "");
    EXPECT_EQ (view.inputCombo().getTextWhenNothingSelected(), "No audio inputs found");
    // With no MIDI inputs no row exists, so roleCombo returns null instead of a combo.
    EXPECT_EQ (view.midiCard().roleCombo (0), nullptr);

    // The MIDI card's empty line is drawn where the first row would be.
    const auto image = quor::ui::testing::render (view);
    const auto midi = view.midiCard().getBounds();
    // The empty-list text is looked for at the first row's place, 36 below the card's top and 42
    // tall.
    EXPECT_GT (distinctColours (image, { midi.getX() + 16, midi.getY() + 36, 300, 42 }), 3);
    // The pairs line under the input combo.
    const auto input = view.inputCombo().getBounds();
    // The pairs hint is drawn 4 below the input combo even when no device exists.
    EXPECT_GT (distinctColours (image, { input.getX(), input.getBottom() + 4, 300, 15 }), 3);
}

class MidiInputsCardTest : public testing::Test
{
protected:
    void SetUp() override
    {
        view.setSize (1022, 680);
        // The owner's answer to a role change: store it and push the whole list again, as the
        // main component does, from inside the combo's change callback.
        view.onMidiRole = [this] (const std::string& identifier, int role)
        {
            changes.push_back ({ identifier, role });
            for (auto& input : inputs)
                if (input.identifier.toStdString() == identifier)
                    input.sequencer = role == MidiInputsCard::sequencerRole;
            view.setMidiInputs (inputs);
        };
        // The first push happens before onMidiRole can be called, so it leaves changes empty.
        view.setMidiInputs (inputs);
    }

    SetupView view;
    // Two inputs, both starting as keyboards, so row 1 ("hw:2,0") is the one the choice tests
    // switch.
    std::vector<MidiInputsCard::Input> inputs{ { "Keystation", "hw:1,0", false },
                                               { "Digitakt", "hw:2,0", false } };
    std::vector<std::pair<std::string, int>> changes;
};

TEST_F (MidiInputsCardTest, RoleCombosShowTheStoredRoles)
{
    inputs[1].sequencer = true;
    view.setMidiInputs (inputs);
    auto& card = view.midiCard();
    ASSERT_NE (card.roleCombo (1), nullptr);
    EXPECT_EQ (card.roleCombo (2), nullptr);
    EXPECT_EQ (card.roleCombo (0)->getText(), "Keyboard");
    EXPECT_EQ (card.roleCombo (1)->getText(), "Sequencer / 16-track");
    // Each role combo offers exactly two roles.
    EXPECT_EQ (card.roleCombo (0)->getNumItems(), 2);
    // setMidiInputs only shows the stored roles and never calls onMidiRole.
    EXPECT_TRUE (changes.empty()) << "pushing the roles is not a change";
}

// A choice from the combo's menu arrives on a later message; a choice made in code may arrive
// at once. Either way the owner rebuilds the list inside the combo's callback.
class MidiRoleChoice
    : public MidiInputsCardTest
    , public testing::WithParamInterface<juce::NotificationType>
{
protected:
    void SetUp() override
    {
        MidiInputsCardTest::SetUp();
        // Before rebuilding, the owner posts a look at the chosen combo: that message runs
        // once the combo's callback has returned, before anything the rebuild posts.
        view.onMidiRole = [this, rebuild = view.onMidiRole] (const std::string& id, int role)
        {
            juce::MessageManager::callAsync (
                [this, watched = chosen] { aliveAfterCallback.push_back (watched != nullptr); });
            rebuild (id, role);
        };
    }

    // Chooses the item and runs messages until the change was reported and nothing is pending.
    void choose (juce::ComboBox& combo, int itemId)
    {
        // chosen must be set before the selection, because the wrapper reads it inside the
        // callback.
        chosen = &combo;
        const auto before = changes.size();
        // GetParam picks sync or async delivery, so the same steps cover a choice made in code and
        // one that arrives later.
        combo.setSelectedId (itemId, GetParam());
        ASSERT_TRUE (
            testsupport::pumpMessagesUntil ([&] { return changes.size() > before; }, 2000));
        // Draining the rest lets the posted check and any deferred deletion of the old combo run
        // before the test inspects them.
        testsupport::pumpPendingMessages();
    }

    // SafePointer turns null once its combo is deleted, which is how the test sees that the
    // rebuilt list discarded it.
    juce::Component::SafePointer<juce::ComboBox> chosen;
    std::vector<bool> aliveAfterCallback;
};

TEST_P (MidiRoleChoice, AComboThatChangesTheRoleOutlivesItsOwnCallback)
{
    auto& card = view.midiCard();
    // Item id 2 is reported as role 1, so the role value is the item id less one.
    choose (*card.roleCombo (1), 2); // "Sequencer / 16-track"

    ASSERT_EQ (changes.size(), 1u);
    EXPECT_EQ (changes[0], std::make_pair (std::string ("hw:2,0"), 1));
    // The list was rebuilt inside the callback, but the combo that ran it outlived the call ...
    EXPECT_EQ (aliveAfterCallback, std::vector<bool>{ true });
    // ... and went on a later message, while the new combos show the new roles.
    EXPECT_EQ (chosen, nullptr);
    EXPECT_EQ (card.roleCombo (1)->getText(), "Sequencer / 16-track");
    EXPECT_TRUE (card.getInputs()[1].sequencer);

    // Choosing id 1 goes back to the keyboard role, reported as 0, through the same rebuild path.
    choose (*card.roleCombo (1), 1);
    ASSERT_EQ (changes.size(), 2u);
    EXPECT_EQ (changes[1], std::make_pair (std::string ("hw:2,0"), 0));
    EXPECT_EQ (aliveAfterCallback, (std::vector<bool>{ true, true }));
    EXPECT_FALSE (card.getInputs()[1].sequencer);
}

// Every MidiRoleChoice test runs twice, once with sync and once with async notification.
INSTANTIATE_TEST_SUITE_P (SyncAndAsync, MidiRoleChoice,
                          testing::Values (juce::sendNotificationSync,
                                           juce::sendNotificationAsync));

TEST_F (MidiInputsCardTest, TheHintFollowsThePushedRole)
{
    const auto hintArea = [this] (int row)
    {
        const auto card = view.midiCard().getBounds();
        // The hint sits 20 below its row's top, itself 36 + 42 * row below the card, so row 0's
        // hint starts 56 below the card's top.
        return juce::Rectangle<int> (card.getX() + 16, card.getY() + 36 + 42 * row + 20, 400, 15);
    };
    const auto before = quor::ui::testing::render (view);
    // The sync choice runs the fixture's handler at once, so the list is already rebuilt when the
    // second image is rendered.
    view.midiCard().roleCombo (0)->setSelectedId (2, juce::sendNotificationSync);
    const auto after = quor::ui::testing::render (view);

    // Compares the two images pixel by pixel inside the area and stops at the first difference.
    const auto differs = [] (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
    {
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return true;
        return false;
    };
    EXPECT_TRUE (differs (before, after, hintArea (0)));
    // Only row 0's hint may change; row 1 must render the same before and after.
    EXPECT_FALSE (differs (before, after, hintArea (1)));
    EXPECT_GT (distinctColours (after, hintArea (0)), 3);
}
} // namespace
