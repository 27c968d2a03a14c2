/*
 * Drives MainComponent on a real AppModel inside a temporary HOME. It covers which page each mode
 * shows, rail and shortcut handling, narrow layouts and header text, the keyboard lock, and mute
 * and solo reaching the master processor. It runs the library refresh with shell-script tools and
 * with the real refresh tool, and it covers snapshot capture through the morph pump and the
 * browse, edit, setup, set and source-picker flows. Asynchronous work is awaited with
 * pumpMessagesUntil, which runs the message loop until a condition holds or a timeout passes.
 */
#include "MainComponent.h"
#include "TestPlugins.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>

namespace
{
using quor::core::SlotKind;
using quor::core::TargetType;
using quor::ui::Mode;
using testsupport::pumpMessagesUntil;
using testsupport::pumpPendingMessages;
using testsupport::TempHome;
using testsupport::writeRaw;

juce::String utf8 (const char* text)
{
    // Expected texts with non-ASCII characters are written as UTF-8 escapes and converted here, so
    // they compare equal to juce::String results.
    return juce::String::fromUTF8 (text);
}

quor::core::Slot slotOf (TargetType type, const std::string& name = {})
{
    // Only the target type and name are set; every other field keeps its default.
    quor::core::Slot slot;
    slot.targetType = type;
    slot.name = name;
    return slot;
}

// A fresh HOME, the real model (audio started) and the main component on it.
class MainComponentTest : public TempHome
{
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        // The model exists before any component, and build() can be called again within one test.
        model = std::make_unique<AppModel>();
    }

    void TearDown() override
    {
        // The component goes first. Messages it posted are pumped while the model still exists,
        // and only then is the model destroyed.
        main.reset();
        pumpPendingMessages();
        model.reset();
        TempHome::TearDown();
    }

    MainComponent& build()
    {
        // Tests that build twice reset main first, so the earlier component is gone before the
        // next one is made.
        main = std::make_unique<MainComponent> (*model, nullptr, nullptr, nullptr);
        return *main;
    }

    void writeIndex()
    {
        // An index file with an empty card list is enough for the library to count as built: the
        // component then opens on Perform with the status Ready.
        ASSERT_TRUE (writeRaw (support().getChildFile ("Library/index/browser-index.json"),
                               "{\"cards\": []}\n"));
    }

    // A stand-in refresh tool: a shell script.
    juce::File tool (const juce::String& body)
    {
        // The script goes into the temporary HOME, with the given body after a /bin/sh line, and
        // is made executable so the refresher can run it.
        const auto file = home.getChildFile ("tool.sh");
        EXPECT_TRUE (writeRaw (file, "#!/bin/sh\n" + body + "\n"));
        EXPECT_TRUE (file.setExecutePermission (true));
        return file;
    }

    // This is the same rack the controller and the component act on, so tests can arrange and
    // inspect state directly.
    quor::core::Rack& rack() { return model->project.project.rack; }

    // n effects on track t, each the test gain plug-in, loaded as the musician loads a file.
    void loadGains (int t, int n)
    {
        for (int i = 0; i < n; ++i)
        {
            // A slot of kind Fx is appended first, so that fx index i exists before the plug-in is
            // loaded into it from its file.
            rack().track (t).fx.emplace_back().kind = SlotKind::Fx;
            ASSERT_TRUE (main->pluginLoader().loadSlotFromFile (t, { SlotKind::Fx, i },
                                                                testplugins::gain()));
        }
    }

    std::unique_ptr<AppModel> model;
    std::unique_ptr<MainComponent> main;
};

TEST_F (MainComponentTest, OpensOnSetupWithoutALibraryIndexAndOnPerformWithOne)
{
    // The pass without an index must run first, because the second pass writes the index and the
    // first must not see it.
    for (const bool indexed : { false, true })
    {
        SCOPED_TRACE (indexed ? "with index" : "without index");
        if (indexed)
            writeIndex();
        auto& mc = build();
        EXPECT_EQ (mc.currentMode(), indexed ? Mode::Perform : Mode::Setup);
        EXPECT_EQ (mc.libraryStatusText(), indexed ? "Ready" : "Not built");
        EXPECT_EQ (mc.railSelection(), indexed ? "perform" : "setup");
        EXPECT_TRUE (mc.pageFor (mc.currentMode()).isVisible());
        // A freshly built component is 1100 by 680 pixels.
        EXPECT_EQ (mc.getWidth(), 1100);
        EXPECT_EQ (mc.getHeight(), 680);
        EXPECT_TRUE (mc.getWantsKeyboardFocus());
        // The first component is removed before the next build.
        main.reset();
    }
}

TEST_F (MainComponentTest, FreshHomeOpensTheSetupPageReadyForAFirstRefresh)
{
    auto& mc = build();
    auto& setup = mc.setupPage();
    ASSERT_TRUE (setup.isVisible());
    // A HOME without a library index reports Not built and offers the first refresh.
    EXPECT_EQ (setup.getStatusText(), "Not built");
    EXPECT_TRUE (setup.isNotBuilt());
    EXPECT_FALSE (setup.isRunning());
    EXPECT_EQ (setup.fullRefreshButton().getButtonText(), "Run First Refresh");
    EXPECT_EQ (setup.statusLine(),
               utf8 ("Library not built yet \xe2\x80\x94 run your first Refresh to scan plugins, "
                     "presets, NKS + art."));
    EXPECT_TRUE (setup.midiCard().getInputs().empty());
    EXPECT_EQ (setup.getProgressText(), "");
    EXPECT_FALSE (setup.cancelButton().isVisible());

    // Without an audio device (kavra_app_setup_without_audio runs this with no JACK server).
    if (std::getenv ("KAVRA_EXPECT_NO_AUDIO") != nullptr)
    {
        ASSERT_TRUE (model->engine.inputDevices().empty());
        EXPECT_EQ (setup.inputCombo().getTextWhenNothingSelected(), "No audio inputs found");
        EXPECT_FALSE (setup.inputCombo().isEnabled());
        EXPECT_EQ (setup.getPairsText(), "Plug in an audio interface, then reopen Setup.");
    }
}

TEST_F (MainComponentTest, NoInputIsChosenUntilOneOpensAndThenTheSourcePickerOffersItsPairs)
{
    auto& mc = build();
    // The rest needs an open audio device; without one the test is skipped.
    if (model->engine.audioDeviceManager().getCurrentAudioDevice() == nullptr)
        GTEST_SKIP() << "no audio device (scripts/test-services.sh starts a JACK server)";
    mc.setMode (Mode::Setup);
    auto& setup = mc.setupPage();
    auto& inputs = setup.inputCombo();
    // The device opens with no input chosen: selected id 0, and only mono input is described.
    EXPECT_EQ (inputs.getSelectedId(), 0) << "the device opened with no inputs";
    EXPECT_EQ (setup.getPairsText(),
               utf8 ("This device has no stereo pairs \xe2\x80\x94 mono input only."));

    mc.showSourcePicker();
    const auto& before = mc.sourcePickerComponent().getOptions();
    // Before an input is chosen, the picker has two options: the plug-in option and Add an audio
    // input.
    ASSERT_EQ (before.size(), 2u);
    EXPECT_EQ (before[1].title, "Add an audio input");
    mc.sourcePickerComponent().setVisible (false);

    // The combo's id for the item named system is looked up by its text. It stays 0 if that item
    // is absent, which the next assertion reports.
    int system = 0;
    for (int i = 0; i < inputs.getNumItems(); ++i)
        if (inputs.getItemText (i) == "system")
            system = inputs.getItemId (i);
    ASSERT_GT (system, 0) << "the JACK server's capture ports are an input device";
    // sendNotificationSync runs the combo's handler before the next line, so the engine has
    // already switched devices.
    inputs.setSelectedId (system, juce::sendNotificationSync);
    EXPECT_EQ (model->engine.inputDeviceName(), "system");
    EXPECT_EQ (inputs.getText(), "system");
    EXPECT_TRUE (setup.getPairsText().startsWith ("Pairs: In 1/2")) << setup.getPairsText();

    mc.showSourcePicker();
    const auto& options = mc.sourcePickerComponent().getOptions();
    ASSERT_GE (options.size(), 2u);
    EXPECT_EQ (options[1].title, "Live input");
    EXPECT_EQ (options[1].subtitle, utf8 ("system  \xc2\xb7  In 1/2"));
    ASSERT_TRUE (mc.sourcePickerComponent().onLiveInput);
    // Choosing the first pair makes the selected track's voice a live input on device system at
    // channel base 0.
    mc.sourcePickerComponent().onLiveInput (0, "In 1/2");
    const auto& voice = rack().track (rack().selectedTrack()).voice;
    ASSERT_TRUE (voice.has_value());
    EXPECT_EQ (voice->targetType, TargetType::AudioInput);
    EXPECT_EQ (voice->inputDevice, "system");
    EXPECT_EQ (voice->inputChannelBase, 0);
}

TEST_F (MainComponentTest, WritesAnEmptyRoutingConfigurationWhenNoneExists)
{
    build();
    const auto file = support().getChildFile ("midi-routing.json");
    ASSERT_TRUE (file.existsAsFile());
    // The routing file written on first start is compared byte for byte, including its CRLF line
    // ends.
    EXPECT_EQ (file.loadFileAsString(),
               "{\r\n  \"version\": 1,\r\n  \"deviceRoles\": [ ]\r\n}\r\n");
}

TEST_F (MainComponentTest, EachModeShowsExactlyItsPageAndHidesTheOverlays)
{
    auto& mc = build();
    const Mode modes[] = { Mode::Perform, Mode::Browse, Mode::Edit, Mode::Setup };
    const char* railIds[] = { "perform", "browse", "edit", "setup" };
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE (railIds[i]);
        // All three overlays are opened before each mode change, so the checks show that setMode
        // closes every one of them.
        mc.showSetPanel();
        mc.showSourcePicker();
        mc.activateRailEntry ("seq");
        mc.setMode (modes[i]);
        EXPECT_EQ (mc.railSelection(), railIds[i]);
        EXPECT_FALSE (mc.setPanelComponent().isVisible());
        EXPECT_FALSE (mc.sourcePickerComponent().isVisible());
        EXPECT_FALSE (mc.infoPanelComponent().isVisible());
        int visiblePages = 0;
        // The pages of all four modes are counted, and exactly one may be visible.
        for (const auto m : modes)
            visiblePages += mc.pageFor (m).isVisible() ? 1 : 0;
        EXPECT_EQ (visiblePages, 1);
        EXPECT_TRUE (mc.pageFor (modes[i]).isVisible());
    }
}

TEST_F (MainComponentTest, RailEntriesReachTheirPagesAndOverlays)
{
    auto& mc = build();
    mc.activateRailEntry ("browse");
    EXPECT_EQ (mc.currentMode(), Mode::Browse);
    EXPECT_FALSE (mc.showsPluginTab());

    // set opens an overlay over the current page without changing the mode.
    mc.activateRailEntry ("set");
    EXPECT_TRUE (mc.setPanelComponent().isVisible());
    EXPECT_EQ (mc.currentMode(), Mode::Browse);

    // Switching mode through the rail closes the set panel.
    mc.activateRailEntry ("edit");
    EXPECT_EQ (mc.currentMode(), Mode::Edit);
    EXPECT_FALSE (mc.setPanelComponent().isVisible());

    // seq opens the info panel overlay.
    mc.activateRailEntry ("seq");
    EXPECT_TRUE (mc.infoPanelComponent().isVisible());

    // Ids compare exactly; an unknown id changes nothing.
    mc.activateRailEntry ("Perform");
    mc.activateRailEntry ("nowhere");
    EXPECT_EQ (mc.currentMode(), Mode::Edit);
    EXPECT_TRUE (mc.infoPanelComponent().isVisible());

    mc.activateRailEntry ("perform");
    EXPECT_EQ (mc.currentMode(), Mode::Perform);
    mc.activateRailEntry ("setup");
    EXPECT_EQ (mc.currentMode(), Mode::Setup);
}

TEST_F (MainComponentTest, ShortcutsMatchOnlyWithExactlyTheirModifiers)
{
    auto& mc = build();
    const auto cmd = juce::ModifierKeys::commandModifier;
    const auto shift = juce::ModifierKeys::shiftModifier;
    struct Case
    {
        const char* name;
        juce::KeyPress key;
        bool handled;
    };
    const Case cases[] = {
        { "Cmd+S", juce::KeyPress ('s', cmd, 0), true },
        { "Cmd+O", juce::KeyPress ('o', cmd, 0), true },
        { "Cmd+P", juce::KeyPress ('p', cmd, 0), true },
        { "Escape", juce::KeyPress (juce::KeyPress::escapeKey), true },
        { "Shift+Cmd+S", juce::KeyPress ('s', cmd | shift, 0), false },
        { "S", juce::KeyPress ('s'), false },
        { "Space", juce::KeyPress (juce::KeyPress::spaceKey), false },
        { "Shift+Escape", juce::KeyPress (juce::KeyPress::escapeKey, shift, 0), false },
    };
    // Every key is tried in every mode, so each answer must hold on all four pages.
    for (const auto mode : { Mode::Perform, Mode::Browse, Mode::Edit, Mode::Setup })
    {
        mc.setMode (mode);
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            EXPECT_EQ (mc.keyPressed (c.key), c.handled);
        }
    }
}

TEST_F (MainComponentTest, NarrowWindowGivesTheRailEverything)
{
    auto& mc = build();
    const struct
    {
        int width, rail, page;
    } cases[] = { { 1100, 78, 1022 }, { 78, 78, 0 }, { 60, 60, 0 }, { 0, 0, 0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        mc.setSize (c.width, 400);
        EXPECT_EQ (MainComponent::railWidthFor (c.width), c.rail);
        EXPECT_EQ (mc.pageFor (Mode::Perform).getBounds(),
                   juce::Rectangle<int> (c.rail, 0, c.page, 400));
        EXPECT_EQ (mc.setPanelComponent().getX(), c.rail);
    }
}

TEST (MainComponentRules, HeaderNamesTheSelectedSlotAndTheTrack)
{
    // headerText is static and works on a bare Rack, with no component or model.
    quor::core::Rack rack;
    auto& third = rack.track (2);
    third.fx = { slotOf (TargetType::VstFx, "Delay"), slotOf (TargetType::VstFx) };
    // Selects the second effect, index 1. It has no name, so the header shows it as FX 2 with the
    // empty marking.
    third.selection = { SlotKind::Fx, 1 };

    auto& first = rack.track (0);
    first.selection = { SlotKind::Voice, 0 };

    auto& last = rack.track (15);
    last.voice = slotOf (TargetType::VstInstrument, "Keys");

    auto& gone = rack.track (4); // selection beyond a chain that shrank
    // Track 4 has no effects at all, yet the header still numbers the selection as FX 4 from its
    // index 3.
    gone.selection = { SlotKind::Fx, 3 };

    auto& odd = rack.track (6); // a name from a set, shown escaped as the log shows it
    // The name holds an escape sequence, a bell and a newline. The header shows them as backslash
    // escapes, as the expected text for track 07 spells out.
    odd.voice = slotOf (TargetType::VstInstrument, "Odd\x1b[2J\x07\nName");

    const struct
    {
        int track;
        const char* header;
    } cases[] = {
        { 2, "FX 2 \xe2\x80\x94 empty     \xc2\xb7     track 03" },
        { 0, "Voice \xe2\x80\x94 empty     \xc2\xb7     track 01" },
        { 15, "Keys     \xc2\xb7     track 16" },
        { 4, "FX 4 \xe2\x80\x94 empty     \xc2\xb7     track 05" },
        { 6, "Odd\\x1b[2J\\x07\\nName     \xc2\xb7     track 07" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.track);
        EXPECT_EQ (MainComponent::headerText (rack.track (c.track)), utf8 (c.header));
    }
}

TEST_F (MainComponentTest, KeyboardLockTakesOnlyInstrumentVoicesAndLetsGoWhenTheVoiceGoes)
{
    auto& mc = build();
    auto* master = model->engine.masterProcessor();
    ASSERT_NE (master, nullptr);

    const struct
    {
        const char* name;
        std::optional<quor::core::Slot> voice;
        bool locks;
    } cases[] = {
        { "no voice", std::nullopt, false },
        { "live input", slotOf (TargetType::AudioInput, "In 1/2"), false },
        { "empty slot", slotOf (TargetType::Empty), false },
        { "VST instrument", slotOf (TargetType::VstInstrument, "Keys"), true },
        { "AU instrument", slotOf (TargetType::AuInstrument, "Keys"), true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Every case sets track 4's voice, selects track 4 and toggles the lock. Only VST and AU
        // instruments take it.
        rack().track (4).voice = c.voice;
        mc.emit (quor::core::SelectTrack{ 4 });
        mc.doToggleMidiLock();
        EXPECT_EQ (mc.midiLock(), c.locks ? 4 : -1);
        // Selecting track 1 afterwards shows whether the keyboard stays on the locked track 4 or
        // follows the selection.
        mc.emit (quor::core::SelectTrack{ 1 });
        EXPECT_EQ (mc.keyboardTarget(), c.locks ? 4 : 1);
        EXPECT_EQ (master->keyboardTargetTrack(), c.locks ? 4 : 1);
        if (c.locks)
        {
            // Removing the voice lets the lock go at the next refresh.
            rack().track (4).voice.reset();
            // A refresh after the voice is removed releases the lock, and the keyboard returns to
            // the selected track 1.
            mc.refresh();
            EXPECT_EQ (mc.midiLock(), -1);
            EXPECT_EQ (master->keyboardTargetTrack(), 1);
        }
    }

    // The toggle on the locked track itself unlocks.
    rack().track (1).voice = slotOf (TargetType::VstInstrument, "Bass");
    mc.doToggleMidiLock();
    EXPECT_EQ (mc.midiLock(), 1);
    mc.doToggleMidiLock();
    EXPECT_EQ (mc.midiLock(), -1);
}

TEST_F (MainComponentTest, RefreshCarriesMuteAndSoloToTheAudioThread)
{
    auto& mc = build();
    mc.emit (quor::core::ToggleMuteTrack{ 3 });
    mc.emit (quor::core::ToggleSoloTrack{ 15 });
    const auto word = model->engine.masterProcessor()->muteSoloWord();
    // Mutes sit 32 bits above solos. Muting track 3 sets bit 35 and soloing track 15 sets bit 15.
    EXPECT_EQ (word, (std::uint64_t (1) << (32 + 3)) | (std::uint64_t (1) << 15));
}

//==============================================================================
// The library refresh, with stand-in tools.

class LibraryRefreshTest : public MainComponentTest
{
protected:
    // Presses "Full Refresh" (or "Assets only") on the setup page and waits for the end.
    void run (MainComponent& mc, const juce::File& standIn, bool assetsOnly = false)
    {
        // Each run uses the given script as the refresh tool, then waits up to 5 s for the run to
        // start and 20 s for it to end.
        mc.libraryRefresher().toolOverride = standIn;
        auto& setup = mc.setupPage();
        (assetsOnly ? setup.assetsOnlyButton() : setup.fullRefreshButton()).triggerClick();
        ASSERT_TRUE (pumpMessagesUntil ([&mc] { return mc.isRefreshRunning(); }, 5000));
        EXPECT_TRUE (setup.isRunning());
        ASSERT_TRUE (pumpMessagesUntil ([&mc] { return !mc.isRefreshRunning(); }, 20000));
    }
};

TEST_F (LibraryRefreshTest, StatusFollowsTheOutcomeOfTheLastRefresh)
{
    const struct
    {
        const char* name;
        bool olderIndex;
        const char* script;
        const char* status;
        const char* text;
    } cases[] = {
        { "success", false,
          "mkdir -p \"$1/index\"; echo '{}' > \"$1/index/browser-index.json\"; "
          "echo '@RESULT Library ready'",
          "Ready", "Library ready" },
        // An older index must not make a failed refresh look ready.
        { "failure over an older index", true, "echo '@RESULT Scan broke'; exit 1", "Failed",
          "Scan broke" },
        { "no result line", true, "echo '@PROGRESS 50 half'", "Failed",
          "Refresh failed \xe2\x80\x94 see the terminal for details." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The support folder is wiped for each case, so one case's index cannot carry into the
        // next; the older index is then written only where the case asks for it.
        support().deleteRecursively();
        if (c.olderIndex)
            writeIndex();
        auto& mc = build();
        mc.setMode (Mode::Setup);
        // In each script, the @RESULT line supplies the shown text, and the exit status decides
        // Ready or Failed. With no result line, a fixed failure text is shown.
        run (mc, tool (c.script));
        EXPECT_EQ (mc.libraryStatusText(), c.status);
        EXPECT_EQ (mc.lastRefreshText(), utf8 (c.text));
        EXPECT_EQ (mc.setupPage().getStatusText(), c.status);
        EXPECT_EQ (mc.setupPage().getProgressText(), utf8 (c.text));
        EXPECT_FALSE (mc.setupPage().isRunning());
        EXPECT_FALSE (mc.setupPage().cancelButton().isVisible());
        // The component is removed and its posted messages run before the next case builds again.
        main.reset();
        pumpPendingMessages();
    }
}

TEST_F (LibraryRefreshTest, RunsOneRefreshAtATimeAndPassesTheLibraryFolder)
{
    auto& mc = build();
    const auto marker = home.getChildFile ("runs");
    // Each run appends its two arguments to the marker file. The one-second sleep keeps the first
    // run alive while the second start is tried.
    mc.libraryRefresher().toolOverride = tool ("echo \"$1 $2\" >> \"" + marker.getFullPathName() +
                                               "\"; sleep 1; echo '@RESULT done'");
    mc.startLibraryRefresh (true);
    EXPECT_TRUE (mc.isRefreshRunning());
    EXPECT_EQ (mc.libraryStatusText(), "Refreshing");
    mc.startLibraryRefresh (false); // ignored: one is running
    ASSERT_TRUE (pumpMessagesUntil ([&mc] { return !mc.isRefreshRunning(); }, 20000));
    // A single line in the marker proves the second start was ignored. That line also shows the
    // Library folder as the first argument and the assets-only flag from the first call.
    EXPECT_EQ (marker.loadFileAsString().trim(),
               support().getChildFile ("Library").getFullPathName() + " --assets-only");
}

TEST_F (LibraryRefreshTest, CancelEndsTheToolAndReportsIt)
{
    auto& mc = build();
    mc.libraryRefresher().toolOverride =
        tool ("echo '@PROGRESS 10 Scanning'; sleep 30; echo '@RESULT late'");
    mc.startLibraryRefresh (false);
    auto& setup = mc.setupPage();
    ASSERT_TRUE (pumpMessagesUntil ([&setup] { return setup.getProgress() > 0.0; }, 5000));
    // A @PROGRESS figure of 10 appears as a progress of 0.1.
    EXPECT_DOUBLE_EQ (setup.getProgress(), 0.1);
    EXPECT_TRUE (setup.cancelButton().isVisible());
    setup.cancelButton().triggerClick();
    // Well before the tool's own 30 s: cancelling killed it.
    ASSERT_TRUE (pumpMessagesUntil ([&mc] { return !mc.isRefreshRunning(); }, 10000));
    EXPECT_EQ (setup.getProgressText(), "Refresh cancelled.");
    EXPECT_EQ (setup.getStatusText(), "Failed");
}

// Cancel on the setup page returns at once, also for a tool that ignores the request to stop
// and is killed only after its grace: the message thread keeps answering (each probe posted to
// it runs within a few milliseconds) until the run ends with "Refresh cancelled.".
TEST_F (LibraryRefreshTest, CancelKeepsTheMessageThreadAnswering)
{
    auto& mc = build();
    mc.libraryRefresher().toolOverride =
        tool ("trap '' TERM; echo '@PROGRESS 10 Scanning'; while :; do sleep 0.05; done");
    mc.startLibraryRefresh (false);
    auto& setup = mc.setupPage();
    ASSERT_TRUE (pumpMessagesUntil ([&setup] { return setup.getProgress() > 0.0; }, 5000));

    const auto now = [] { return juce::Time::getMillisecondCounterHiRes(); };
    const auto pressed = now();
    setup.cancelButton().triggerClick();
    // Measures how long the cancel click itself takes to return.
    const auto cancelMs = now() - pressed;

    // Probes posted one after another: each measures how long it waited for the message thread.
    double worstProbeMs = 0.0;
    auto probeSent = now();
    bool probeDone = true;
    while (mc.isRefreshRunning() && now() - pressed < 10000.0)
    {
        // A new probe is posted only after the previous one has run, so each probe measures its
        // own wait on the message thread.
        if (probeDone)
        {
            probeDone = false;
            probeSent = now();
            juce::MessageManager::callAsync (
                [&]
                {
                    worstProbeMs = std::max (worstProbeMs, now() - probeSent);
                    probeDone = true;
                });
        }
        pumpMessagesUntil ([&] { return probeDone || !mc.isRefreshRunning(); }, 1000);
    }
    const auto endedMs = now() - pressed;
    // The probe lambda captures these locals by reference, so the last probe must run before they
    // go out of scope.
    pumpMessagesUntil ([&] { return probeDone; }, 1000); // no probe may outlive its counters

    std::cout << "cancel returned in " << cancelMs << " ms; the run ended after " << endedMs
              << " ms; slowest message-thread answer " << worstProbeMs << " ms\n";
    EXPECT_FALSE (mc.isRefreshRunning());
    EXPECT_EQ (setup.getProgressText(), "Refresh cancelled.");
    // The run must last at least the grace period, less 50 ms of tolerance, before the tool is
    // killed.
    EXPECT_GE (endedMs, LibraryRefresher::kStopGraceMs - 50.0) << "the tool had its grace";
    // Generous bounds: the measured figures are a few milliseconds; the old wait took seconds.
    EXPECT_LT (cancelMs, 500.0);
    EXPECT_LT (worstProbeMs, 500.0);
}

// The real quor-refresh (the application finds it in its own folder; the window and road tests
// show that), scanning the test plug-ins installed in this HOME's ~/.vst3.
TEST_F (LibraryRefreshTest, FirstRefreshWithTheRealToolBuildsTheLibrary)
{
    const auto vst3 = home.getChildFile (".vst3");
    // The two test plug-in bundles, named by build-defined paths, are copied into this HOME's
    // .vst3 folder for the real tool to scan.
    for (const char* bundle : { KAVRA_TEST_PLUGIN_KAVRATESTSYNTH, KAVRA_TEST_PLUGIN_KAVRATESTGAIN })
    {
        const juce::File source (bundle);
        ASSERT_TRUE (source.copyDirectoryTo (vst3.getChildFile (source.getFileName())));
    }
    auto& mc = build();
    mc.libraryRefresher().toolOverride = juce::File (KAVRA_QUOR_REFRESH_TOOL);
    auto& setup = mc.setupPage();
    ASSERT_EQ (setup.fullRefreshButton().getButtonText(), "Run First Refresh");
    setup.fullRefreshButton().triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([&mc] { return mc.isRefreshRunning(); }, 5000));
    // The real scan gets up to 120 s.
    ASSERT_TRUE (pumpMessagesUntil ([&mc] { return !mc.isRefreshRunning(); }, 120000));

    EXPECT_EQ (setup.getStatusText(), "Ready");
    EXPECT_FALSE (setup.isNotBuilt());
    EXPECT_EQ (setup.fullRefreshButton().getButtonText(), "Full Refresh");
    EXPECT_TRUE (mc.lastRefreshText().isNotEmpty());
    // The progress line shows the last result with newlines turned into two spaces and trimmed.
    EXPECT_EQ (setup.getProgressText(), mc.lastRefreshText().replace ("\n", "  ").trim());
    EXPECT_TRUE (mc.libraryIndexExists());
    const auto plugins =
        support().getChildFile ("Library/index/plugin-index.json").loadFileAsString();
    EXPECT_TRUE (plugins.contains ("KavraTestSynth")) << plugins;
    EXPECT_TRUE (plugins.contains ("KavraTestGain")) << plugins;

    // Both browsers read what the refresh built.
    juce::StringArray products;
    // The plug-in page's cards come from the index that the refresh built.
    for (const auto& card : mc.pluginPage().getAllCards())
        products.add (juce::String::fromUTF8 (card.product.c_str()));
    EXPECT_TRUE (products.contains ("KavraTestSynth")) << products.joinIntoString (",");
    EXPECT_TRUE (products.contains ("KavraTestGain")) << products.joinIntoString (",");
    EXPECT_EQ (mc.presetPage().getLibraryRoot(), mc.libraryRoot());
    EXPECT_EQ (mc.pluginPage().getLibraryRoot(), mc.libraryRoot());
}

TEST_F (LibraryRefreshTest, FinishAfterTheComponentWentChangesNothing)
{
    auto& mc = build();
    mc.libraryRefresher().toolOverride = tool ("sleep 30; echo '@RESULT late'");
    mc.startLibraryRefresh (false);
    ASSERT_TRUE (mc.isRefreshRunning());
    // Closing stops the tool; its "cancelled" finish is posted while the component goes. A
    // new component (perhaps at the same address) must not receive it.
    main.reset();
    auto& next = build();
    // Pumping runs whatever the old component posted when it ended. The new component must stay
    // idle with no result text and a status of Not built.
    pumpPendingMessages();
    EXPECT_FALSE (next.isRefreshRunning());
    EXPECT_TRUE (next.lastRefreshText().isEmpty());
    EXPECT_EQ (next.libraryStatusText(), "Not built");
}

//==============================================================================
TEST_F (MainComponentTest, ClosingNeitherSavesNorWritesTheConfiguration)
{
    auto& mc = build();
    rack().track (0).voice = slotOf (TargetType::VstInstrument, "Keys");
    mc.emit (quor::core::ToggleMuteTrack{ 0 });
    // The routing file's text is kept from before closing, to prove that closing does not rewrite
    // it.
    const auto routingText = support().getChildFile ("midi-routing.json").loadFileAsString();
    main.reset();
    pumpPendingMessages();
    // No Music folder means no set was saved, even though a voice and a mute had changed.
    EXPECT_FALSE (home.getChildFile ("Music").exists());
    EXPECT_FALSE (support().getChildFile ("plugin-paths.json").exists());
    EXPECT_EQ (support().getChildFile ("midi-routing.json").loadFileAsString(), routingText);
}
} // namespace

namespace
{
TEST_F (MainComponentTest, CapturesMoveTheMorphThroughThePump)
{
    auto& mc = build();
    auto& snapshots = model->controller.snapshots;
    mc.doCaptureSnapshot (quor::core::SnapshotSlot::A);
    EXPECT_TRUE (snapshots.hasA());
    // The first capture sets the morph to 0 at once and starts the pump.
    EXPECT_EQ (snapshots.morph(), 0.0f); // the first position is applied at once
    EXPECT_TRUE (mc.morph().isRunning());

    mc.doCaptureSnapshot (quor::core::SnapshotSlot::B);
    EXPECT_TRUE (snapshots.hasB());
    // After the second capture the morph waits for the pump. It must reach 1 and the pump must
    // then stop, each within 2 s.
    EXPECT_EQ (snapshots.morph(), 0.0f); // waits for the pump's next tick
    ASSERT_TRUE (pumpMessagesUntil ([&] { return snapshots.morph() == 1.0f; }, 2000));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return !mc.morph().isRunning(); }, 2000));
}
} // namespace

namespace
{
TEST_F (MainComponentTest, WithoutARailModelTheRackDefaultRailIsUsed)
{
    auto& mc = build();
    ASSERT_NE (mc.railModel(), nullptr);
    const auto& entries = mc.modeRailView().getEntries();
    juce::StringArray ids;
    for (const auto& e : entries)
        ids.add (e.id);
    EXPECT_EQ (ids.joinIntoString (","), "perform,browse,edit,seq,set,setup,full,test,panic");
    // The rail runs down the left edge, 78 pixels wide and as tall as the component.
    EXPECT_EQ (mc.modeRailView().getBounds(), juce::Rectangle<int> (0, 0, 78, 680));

    // The rail's own callback reaches the pages.
    ASSERT_TRUE (mc.modeRailView().onSelect != nullptr);
    // Calls the rail's own callback, so the test goes through the same path as a click on the
    // rail.
    mc.modeRailView().onSelect ("edit");
    EXPECT_EQ (mc.currentMode(), Mode::Edit);
    EXPECT_EQ (mc.modeRailView().getSelectedId(), "edit");
    mc.modeRailView().onSelect ("set");
    EXPECT_TRUE (mc.setPanelComponent().isVisible());
}

TEST_F (MainComponentTest, EditPageShowsTheSelectedSlotAndWritesItsParameters)
{
    auto& mc = build();
    loadGains (6, 1);
    auto& track = rack().track (6);
    // The slot is renamed after loading, and the Edit header shows that name with the track
    // number.
    track.fx[0].name = "Chorus";
    track.selection = { SlotKind::Fx, 0 };
    mc.emit (quor::core::SelectTrack{ 6 });
    mc.setMode (Mode::Edit);
    EXPECT_EQ (mc.editPage().getHeaderLabel().getText(), utf8 ("Chorus     \xc2\xb7     track 07"));

    ASSERT_TRUE (mc.editPage().onParameter != nullptr);
    // One parameter write must reach both the rack's stored value and the hosted plug-in; the
    // host's value is compared within 1e-4.
    mc.editPage().onParameter ("p0", 0.25f);
    EXPECT_FLOAT_EQ (rack().track (6).fx[0].parameters.at ("p0"), 0.25f);
    EXPECT_NEAR (model->host.currentSlotValues (6, { SlotKind::Fx, 0 })["p0"], 0.25f, 1e-4f);
    // The write went to the selected effect, and the voice was left empty.
    EXPECT_TRUE (rack().track (6).voice == std::nullopt);
}

TEST_F (MainComponentTest, MidiRoleChangeIsStoredAndRoutedAgain)
{
    auto& mc = build();
    auto& setup = mc.setupPage();
    ASSERT_TRUE (setup.onMidiRole != nullptr);
    // Role 1 is stored as sequencer and written to the routing file; role 0 then gives keyboard.
    setup.onMidiRole ("hw:7,0", 1);
    EXPECT_EQ (mc.midiRouting().deviceRole ("hw:7,0"), MidiRoutingConfig::DeviceRole::Sequencer);
    EXPECT_TRUE (
        support().getChildFile ("midi-routing.json").loadFileAsString().contains ("\"sequencer\""));
    setup.onMidiRole ("hw:7,0", 0);
    EXPECT_EQ (mc.midiRouting().deviceRole ("hw:7,0"), MidiRoutingConfig::DeviceRole::Keyboard);
    // Runs any messages posted by the role change before teardown.
    pumpPendingMessages();
}
} // namespace

namespace
{
TEST_F (MainComponentTest, SetPanelListsTheSavedSetsByNameWithoutRegardToCase)
{
    auto& mc = build();
    mc.showSetPanel();
    EXPECT_TRUE (mc.setPanelComponent().isVisible());
    // Without a sets folder the panel has no sets and hides its list.
    EXPECT_TRUE (mc.setPanelComponent().getSavedSets().empty()); // no sets folder yet
    EXPECT_FALSE (mc.setPanelComponent().list().isVisible());
    mc.setPanelComponent().onCancel();
    EXPECT_FALSE (mc.setPanelComponent().isVisible());

    const auto sets = home.getChildFile ("Music/Kavra Rack/Sets");
    // Sets are folders named with the quorrack extension. The text file is not listed, and names
    // drop the extension.
    for (const char* name : { "gamma.quorrack", "beta.quorrack", "Alpha.quorrack" })
        ASSERT_TRUE (sets.getChildFile (name).createDirectory());
    ASSERT_TRUE (writeRaw (sets.getChildFile ("notes.txt"), "not a set"));
    mc.showSetPanel();
    juce::StringArray names;
    for (const auto& set : mc.setPanelComponent().getSavedSets())
        names.add (set.name);
    // Sorting ignores case, so Alpha comes before beta.
    EXPECT_EQ (names.joinIntoString (","), "Alpha,beta,gamma");
    EXPECT_EQ (mc.setPanelComponent().getSavedSets()[0].file, sets.getChildFile ("Alpha.quorrack"));
    EXPECT_TRUE (mc.setPanelComponent().list().isVisible());
    EXPECT_TRUE (mc.setPanelComponent().titleText().contains ("Untitled set"));
}

TEST_F (MainComponentTest, SourcePickerOffersTheEnginesInputPairsForTheSelectedTrack)
{
    auto& mc = build();
    mc.emit (quor::core::SelectTrack{ 8 });
    mc.performPage().onAddSource();
    auto& picker = mc.sourcePickerComponent();
    ASSERT_TRUE (picker.isVisible());
    EXPECT_TRUE (picker.titleText().contains ("track 09"));
    const auto pairs = model->engine.inputPairs();
    const auto& options = picker.getOptions();
    // The picker offers one plug-in option plus one option per input pair, or a single Add an
    // audio input option when there is no pair. For example, 0 pairs gives 2 options and 3 pairs
    // gives 4.
    ASSERT_EQ (options.size(), 1 + std::max<size_t> (pairs.size(), 1));
    EXPECT_EQ (options[0].title, "Plugin / Preset");
    EXPECT_EQ (options[1].title, pairs.empty() ? "Add an audio input" : "Live input");

    // Choosing an input device on the setup page opens its inputs: one live-input card per pair,
    // subtitled with the device and the pair.
    const auto inputs = model->engine.inputDevices();
    if (!inputs.empty())
    {
        // Opening the first input device must give at least one pair, each shown as a live-input
        // option.
        mc.setupPage().onInputDevice (juce::String (inputs.front()));
        const auto opened = model->engine.inputPairs();
        ASSERT_FALSE (opened.empty());
        mc.showSourcePicker();
        ASSERT_EQ (picker.getOptions().size(), 1 + opened.size());
        const auto device = juce::String (model->engine.inputDeviceName());
        for (size_t i = 0; i < opened.size(); ++i)
        {
            EXPECT_EQ (picker.getOptions()[i + 1].title, "Live input");
            EXPECT_EQ (picker.getOptions()[i + 1].subtitle,
                       device + utf8 ("  \xc2\xb7  ") + juce::String (opened[i].label));
        }
    }

    // "Go to setup" and "browse" both leave the picker.
    picker.onGoToSetup();
    EXPECT_FALSE (picker.isVisible());
    EXPECT_EQ (mc.currentMode(), Mode::Setup);
    mc.showSourcePicker();
    picker.onBrowse();
    EXPECT_FALSE (picker.isVisible());
    EXPECT_EQ (mc.currentMode(), Mode::Browse);
}

TEST_F (MainComponentTest, EveryWayIntoTheBrowserShowsThePresetTabWithItsKind)
{
    auto& mc = build();
    rack().track (0).fx = { slotOf (TargetType::VstFx, "Delay") };
    // Track 0 gets one effect, which is selected so that + FX has a selection to change.
    mc.emit (quor::core::SelectFxSlot{ 0 });

    const struct
    {
        const char* name;
        std::function<void()> open;
        bool voiceSelected;
    } ways[] = {
        { "+ FX", [&] { mc.performPage().onAddFx(); }, true },
        { "source picker",
          [&]
          {
              mc.showSourcePicker();
              mc.sourcePickerComponent().onBrowse();
          },
          false },
        { "rail", [&] { mc.activateRailEntry ("browse"); }, false },
    };
    for (const auto& way : ways)
    {
        SCOPED_TRACE (way.name);
        mc.setMode (Mode::Perform);
        // Each way starts in Perform with the plug-in tab showing, so each way must switch back to
        // the preset tab.
        mc.presetPage().onShowPlugins(); // leave the plug-in tab showing
        way.open();
        EXPECT_EQ (mc.currentMode(), Mode::Browse);
        EXPECT_FALSE (mc.showsPluginTab());
        EXPECT_TRUE (mc.presetPage().isVisible());
        EXPECT_FALSE (mc.pluginPage().isVisible());
        // Only + FX moves the track's selection back to the voice.
        if (way.voiceSelected)
            EXPECT_EQ (rack().track (0).selection.kind, SlotKind::Voice);
    }

    // The tabs swap pages only while browsing.
    mc.presetPage().onShowPlugins();
    EXPECT_TRUE (mc.pluginPage().isVisible());
    EXPECT_FALSE (mc.presetPage().isVisible());
    mc.pluginPage().onShowPresets();
    EXPECT_TRUE (mc.presetPage().isVisible());
    mc.pluginPage().onClose();
    EXPECT_EQ (mc.currentMode(), Mode::Perform);
}

TEST_F (MainComponentTest, PerformPageFollowsTheModel)
{
    auto& mc = build();
    auto& perform = mc.performPage();
    perform.onSelectTrack (2);
    EXPECT_EQ (rack().selectedTrack(), 2);
    EXPECT_EQ (perform.getHeaderLabel().getText(),
               utf8 ("Voice \xe2\x80\x94 empty     \xc2\xb7     track 03"));

    perform.onToggleMute();
    EXPECT_TRUE (rack().track (2).muted);
    perform.onToggleSolo();
    EXPECT_TRUE (rack().track (2).soloed);
    // Track 2 is both muted and soloed, which sets bit 34 and bit 2.
    EXPECT_EQ (model->engine.masterProcessor()->muteSoloWord(),
               (std::uint64_t (1) << (32 + 2)) | (std::uint64_t (1) << 2));

    // An effect knob with the voice selected writes effect 0; without effects nothing.
    perform.onFxParameter ("p1", 0.5f);
    EXPECT_TRUE (rack().track (2).fx.empty());
    loadGains (2, 2);
    perform.onFxParameter ("p1", 0.5f);
    EXPECT_FLOAT_EQ (rack().track (2).fx[0].parameters.at ("p1"), 0.5f);
    // After selecting effect 1, writes go to that effect and effect 0 keeps its 0.5.
    perform.onSelectFx (1);
    perform.onFxParameter ("p1", 0.75f);
    EXPECT_FLOAT_EQ (rack().track (2).fx[1].parameters.at ("p1"), 0.75f);
    EXPECT_FLOAT_EQ (rack().track (2).fx[0].parameters.at ("p1"), 0.5f);
}
} // namespace
