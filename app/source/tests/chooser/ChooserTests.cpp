// The plug-in and set choosers answered through a real dialog on the test display, driven by
// real X input (xdotool): JUCE's own dialog, and zenity's when it is on the PATH (JUCE uses the
// desktop's dialog whenever zenity or kdialog is installed, so each run tests the one it gets).
// The tests of what follows a choice (the load, the path cache, the menu of a bundle's plug-ins)
// answer JUCE's dialog in-process instead (ChooserDialog.h), with no typing for a loaded machine
// to lose.
//
// A plug-in is a ".vst3" folder: every plug-in chooser must accept that folder and the ".so"
// inside it, load the plug-in, and (for the locate roads) write the plug-in path cache. A set is
// a ".quorrack" folder: "Load set" must accept it and the "project.json" inside it.

#include "../actions/ActionsFixture.h"
#include "../actions/ChooserDialog.h"
#include "ChooserAnswers.h"
#include "hosting/PluginPathCache.h"
#include "quor/asset/AssetSlug.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <iostream>
#include <string>

namespace
{
using namespace actionstest;
using quor::testing::waitWhilePumping;
using testsupport::pumpMessagesUntil;

enum class Answer
{
    BundleFolder,
    SoInsideBundle,
    SetFolder,
    ProjectJsonInsideSet
};

enum class Road
{
    LoadFile,     // Ctrl+P and "Load .vst3 file…"
    LocateCard,   // Alt-tap on a plug-in card
    LocatePreset, // Alt-tap LOAD on a preset card
    LoadSet       // "Load set…" and Ctrl+O
};

struct Case
{
    const char* name;
    Road road;
    Answer answer;
};

bool usesNativeDialog()
{
    return juce::FileChooser::isPlatformDialogAvailable();
}

bool onPath (const juce::String& program)
{
    for (const auto& folder : juce::StringArray::fromTokens (
             juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", {}))
        if (juce::File (folder).getChildFile (program).existsAsFile())
            return true;
    return false;
}

// Runs one xdotool command to its end while the message loop keeps the windows answering.
testing::AssertionResult xdotool (const juce::StringArray& args)
{
    juce::ChildProcess child;
    juce::StringArray command ("xdotool");
    command.addArray (args);
    const auto line = command.joinIntoString (" ").toStdString();
    if (!child.start (command, 0))
        return testing::AssertionFailure() << "could not start " << line;
    if (auto ended = waitWhilePumping (line + " to end", [&child] { return !child.isRunning(); });
        !ended)
    {
        child.kill();
        return ended;
    }
    if (const auto status = child.getExitCode(); status != 0)
        return testing::AssertionFailure() << line << " exited with " << status;
    return testing::AssertionSuccess();
}

// xdotool's arguments that move the pointer to `to`. ("--sync" waits until the pointer has left
// where it is: some 15 s when it is there already.)
juce::StringArray moveTo (juce::Point<int> to)
{
    juce::StringArray move{ "mousemove", juce::String (to.x), juce::String (to.y) };
    if (juce::Desktop::getMousePosition() != to)
        move.insert (1, "--sync");
    return move;
}

testing::AssertionResult clickOn (const juce::Component& c)
{
    auto click = moveTo (c.getScreenBounds().getCentre());
    click.addArray ({ "click", "1" });
    return xdotool (click);
}

// True once the display shows the component's window (mapped and viewable): a click sent before
// then lands on whatever lies below it.
bool isViewable (juce::Component& c)
{
    auto* peer = c.getPeer();
    juce::ChildProcess xwininfo;
    if (peer == nullptr ||
        !xwininfo.start ({ "xwininfo", "-id",
                           "0x" + juce::String::toHexString (
                                      (juce::pointer_sized_int) peer->getNativeHandle()) }))
        return false;
    return xwininfo.readAllProcessOutput().contains ("Map State: IsViewable");
}

// JUCE's dialog as a musician uses it, by real X input: click the name box, type, press Return,
// and (in an open dialog) press Open. On a loaded machine any of these can fail to take: a click
// that reaches the display before the dialog's window is mapped gives no focus, a click that
// Xlib holds unread waits for the next event (the pump hands it over: dispatchHeldEvents), keys
// sent before the focus arrives or after it has gone go to no text box, and a Return or a click
// on Open that comes before the typed text is in the box answers with something else. So each step
// waits until the dialog's components show that it took, read in-process, before the next one
// acts; when one does not take within a step's span the whole entry starts again, within the
// loaded machine's limit. Once the dialog has closed, the entry is over: what it answered is
// for the test to judge.
class JuceDialogEntry
{
public:
    // Finds the showing dialog's name box and the button that answers ("Open", "Save" or
    // "Choose"), and waits until the display shows its window.
    testing::AssertionResult find()
    {
        juce::FileChooserDialogBox* found = nullptr;
        if (auto shown = waitWhilePumping ("a file chooser to show", [&found]
                                           { return (found = openChooserDialog()) != nullptr; });
            !shown)
            return shown;
        box = found;
        browser = findChild<juce::FileBrowserComponent> (*found, [] (juce::FileBrowserComponent&)
                                                         { return true; });
        nameBox =
            findChild<juce::TextEditor> (*found,
                                         [] (juce::TextEditor& e) {
                                             return dynamic_cast<juce::FileBrowserComponent*> (
                                                        e.getParentComponent()) != nullptr;
                                         });
        const auto verb = browser != nullptr ? browser->getActionVerb() : juce::String();
        open = findChild<juce::TextButton> (*found, [&verb] (juce::TextButton& b)
                                            { return b.getButtonText() == verb; });
        if (browser == nullptr || nameBox == nullptr || open == nullptr)
            return testing::AssertionFailure()
                   << "the file chooser lacks its name box or its answer button";
        return waitWhilePumping ("the file chooser's window to show on the display",
                                 [found] { return isViewable (*found); });
    }

    juce::FileBrowserComponent& fileBrowser() const { return *browser; }
    juce::TextEditor& nameField() const { return *nameBox; }

    // Types `text` into the name box and presses Return until returned() shows the dialog took
    // it (or it closed); then, when pressOpen, presses the answer button until the dialog closes.
    testing::AssertionResult enter (const juce::String& text, const std::function<bool()>& returned,
                                    bool pressOpen)
    {
        const auto deadline = std::chrono::steady_clock::now() + quor::testing::loadedMachineWait;
        for (int attempt = 1;; ++attempt)
        {
            auto entered = enterOnce (text, returned, pressOpen);
            if (entered)
                return entered;
            if (std::chrono::steady_clock::now() > deadline)
                return entered << " (the last of " << attempt << " entries)";
            std::cerr << "entry " << attempt
                      << " into the file chooser did not take: " << entered.message()
                      << "; entering it again\n";
        }
    }

private:
    // How long one step may take to show before the entry starts again.
    static constexpr std::chrono::seconds kStepSpan{ 10 };

    bool closed() const { return box == nullptr || !box->isCurrentlyModal(); }

    // Does `act`, then waits until the dialog shows `took` (or has closed).
    testing::AssertionResult step (const std::string& what,
                                   const std::function<testing::AssertionResult()>& act,
                                   const std::function<bool()>& took)
    {
        if (closed())
            return testing::AssertionSuccess();
        if (auto acted = act(); !acted)
            return acted;
        return waitWhilePumping (
            what, [&] { return closed() || took(); }, kStepSpan);
    }

    juce::String shownText() const
    {
        return nameBox != nullptr ? nameBox->getText() : juce::String();
    }

    testing::AssertionResult enterOnce (const juce::String& text,
                                        const std::function<bool()>& returned, bool pressOpen)
    {
        testing::AssertionResult entered = step (
            "the name box to take the keyboard focus", [this] { return clickOn (*nameBox); },
            [this] { return nameBox->hasKeyboardFocus (false); });
        if (entered && shownText().isNotEmpty())
            entered = step (
                "the name box to be emptied",
                [] {
                    return xdotool ({ "key", "ctrl+a", "BackSpace" });
                },
                [this] { return shownText().isEmpty(); });
        if (entered)
            entered = step (
                "the name box to read \"" + text.toStdString() + "\"",
                [&text] {
                    return xdotool ({ "type", "--delay", "2", text });
                },
                [this, &text] { return shownText() == text; });
        if (entered)
            entered = step (
                "the dialog to take Return",
                [] {
                    return xdotool ({ "key", "Return" });
                },
                [&] { return returned() && (!pressOpen || open->isEnabled()); });
        if (entered && pressOpen)
            entered = step (
                "the dialog to close", [this] { return clickOn (*open); },
                [this] { return closed(); });
        if (!entered && !closed())
            entered << " (the name box reads \"" << shownText() << "\")";
        return closed() ? testing::AssertionSuccess() : entered;
    }

    juce::Component::SafePointer<juce::FileChooserDialogBox> box;
    juce::Component::SafePointer<juce::FileBrowserComponent> browser;
    juce::Component::SafePointer<juce::TextEditor> nameBox;
    juce::Component::SafePointer<juce::TextButton> open;
};

// Answers the open dialog with `path`: Return opens a folder (the browser shows it, the name
// box empties) or picks a file (the browser shows its folder, the name box its name), and Open
// answers with it.
void answerJuceDialog (const juce::String& path)
{
    JuceDialogEntry dialog;
    ASSERT_TRUE (dialog.find());
    const juce::File chosen (path);
    const auto returned = [&dialog, chosen]
    {
        const auto& root = dialog.fileBrowser().getRoot();
        const auto name = dialog.nameField().getText();
        return chosen.isDirectory()
                   ? root == chosen && name.isEmpty()
                   : root == chosen.getParentDirectory() && name == chosen.getFileName();
    };
    ASSERT_TRUE (dialog.enter (path, returned, true));
}

// zenity's (GTK's) dialog: focus it, open the location entry, type the path, press Enter.
void answerZenityDialog (const juce::String& titleStart, const juce::String& path)
{
    ASSERT_TRUE (xdotool ({ "search", "--sync", "--onlyvisible", "--name", "^" + titleStart,
                            "windowfocus", "--sync" }));
    pumpMessagesUntil ([] { return false; }, 500);
    ASSERT_TRUE (xdotool ({ "key", "ctrl+l" }));
    ASSERT_TRUE (xdotool ({ "type", "--delay", "20", path }));
    pumpMessagesUntil ([] { return false; }, 300);
    ASSERT_TRUE (xdotool ({ "key", "Return" }));
}

class ChooserTest
    : public ActionsTest
    , public testing::WithParamInterface<Case>
{
protected:
    void SetUp() override
    {
        ActionsTest::SetUp();
        bundle = home.getChildFile (".vst3").getChildFile (testplugins::synth().getFileName());
        ASSERT_TRUE (testplugins::synth().copyDirectoryTo (bundle));
        main->saveSetTo (home.getChildFile ("Music/Kavra Rack/Sets/Evening"));
        set = main->currentSet();
        main->doNewSet();
    }

    juce::File soInside() const
    {
        const auto name = bundle.getFileNameWithoutExtension() + ".so";
        return bundle.getChildFile ("Contents/x86_64-linux").getChildFile (name);
    }

    juce::File answerFile (Answer answer) const
    {
        switch (answer)
        {
            case Answer::BundleFolder:
                return bundle;
            case Answer::SoInsideBundle:
                return soInside();
            case Answer::SetFolder:
                return set;
            case Answer::ProjectJsonInsideSet:
                return set.getChildFile ("project.json");
        }
        return {};
    }

    void openChooser (Road road)
    {
        const auto alt = juce::ModifierKeys (juce::ModifierKeys::altModifier);
        switch (road)
        {
            case Road::LoadFile:
                main->pluginLoader().doLoadPluginFile();
                break;
            case Road::LocateCard:
                main->pluginLoader().doLoadPluginCard (pluginCard(), alt);
                break;
            case Road::LocatePreset:
                main->pluginLoader().doLoadPreset (presetCard(), {}, alt);
                break;
            case Road::LoadSet:
                main->doLoad();
                break;
        }
    }

    static juce::String titleStart (Road road)
    {
        switch (road)
        {
            case Road::LoadFile:
                return "Load a VST3";
            case Road::LocateCard:
            case Road::LocatePreset:
                return "Locate plugin for";
            case Road::LoadSet:
                return "Load set";
        }
        return {};
    }

    static quor::library::PluginCard pluginCard()
    {
        quor::library::PluginCard card;
        card.vendor = "Kavra";
        card.product = "Test Synth";
        card.type = "instrument";
        return card;
    }

    static quor::library::BrowserCard presetCard()
    {
        quor::library::BrowserCard card;
        card.title = "Warm";
        card.vendor = "Kavra";
        card.product = "Test Synth";
        card.kind = "instrument";
        return card;
    }

    void expectOutcome (Road road)
    {
        if (road == Road::LoadSet)
        {
            EXPECT_TRUE (waitWhilePumping ("the chosen set to load",
                                           [this] { return main->currentSet() == set; }));
            EXPECT_EQ (model->project.project.name, "Evening");
            return;
        }
        EXPECT_TRUE (waitWhilePumping ("the chosen plug-in to load",
                                       [this] { return model->host.hasPlugin (0, kVoice); }));
        ASSERT_TRUE (track (0).voice.has_value());
        EXPECT_EQ (track (0).voice->identityPath, bundle.getFullPathName().toStdString());
        if (road == Road::LoadFile)
            return;
        PluginPathCache cache;
        const auto key = quor::asset::assetSlug ("Kavra", "Test Synth");
        const auto remembered = cache.resolve (juce::String (key));
        ASSERT_TRUE (remembered.has_value()) << "the plug-in path cache was not written";
        EXPECT_EQ (*remembered, bundle);
    }

    juce::File bundle, set;
};

// The cases a native (file-only) dialog can answer: it cannot pick a folder.
bool nativeCanAnswer (Answer answer)
{
    return answer == Answer::SoInsideBundle || answer == Answer::ProjectJsonInsideSet;
}

TEST_P (ChooserTest, AnswerStandsForItsFolder)
{
    const auto& c = GetParam();
    const bool native = usesNativeDialog();
    if (native && onPath ("kdialog"))
        GTEST_SKIP() << "kdialog is installed: these tests drive JUCE's dialog or zenity's";
    if (native && !nativeCanAnswer (c.answer))
        GTEST_SKIP() << "a native dialog opens files only";
    const auto path = answerFile (c.answer).getFullPathName();
    openChooser (c.road);
    if (native)
        ASSERT_NO_FATAL_FAILURE (answerZenityDialog (titleStart (c.road), path));
    else
        ASSERT_NO_FATAL_FAILURE (answerJuceDialog (path));
    expectOutcome (c.road);
}

const Case kCases[] = {
    { "LoadFileBundleFolder", Road::LoadFile, Answer::BundleFolder },
    { "LoadFileSoInside", Road::LoadFile, Answer::SoInsideBundle },
    { "LocateCardBundleFolder", Road::LocateCard, Answer::BundleFolder },
    { "LocateCardSoInside", Road::LocateCard, Answer::SoInsideBundle },
    { "LocatePresetBundleFolder", Road::LocatePreset, Answer::BundleFolder },
    { "LocatePresetSoInside", Road::LocatePreset, Answer::SoInsideBundle },
    { "LoadSetFolder", Road::LoadSet, Answer::SetFolder },
    { "LoadSetProjectJson", Road::LoadSet, Answer::ProjectJsonInsideSet },
};

INSTANTIATE_TEST_SUITE_P (Choosers, ChooserTest, testing::ValuesIn (kCases),
                          [] (const auto& info) { return std::string (info.param.name); });

// "Save set as" opens in the folder that holds the current set, offering its name, so a typed
// name makes a set beside it, never inside it.
class SaveAsChooser : public ActionsTest
{
};

TEST_F (SaveAsChooser, OpensBesideTheCurrentSetAndSavesThere)
{
    if (usesNativeDialog())
        GTEST_SKIP() << "zenity or kdialog is installed: JUCE's dialog is not used";
    const auto sets = home.getChildFile ("Music/Kavra Rack/Sets");
    main->saveSetTo (sets.getChildFile ("Evening"));
    const auto evening = main->currentSet();
    ASSERT_TRUE (evening.isDirectory());
    const auto inside = evening.findChildFiles (juce::File::findFilesAndDirectories, true, "*");

    main->doSaveAs();
    JuceDialogEntry dialog;
    ASSERT_TRUE (dialog.find());
    EXPECT_EQ (dialog.fileBrowser().getRoot(), sets);
    EXPECT_EQ (dialog.nameField().getText(), "Evening");

    // Return on a name saves at once: the dialog closes.
    ASSERT_TRUE (dialog.enter (
        "Morning", [] { return false; }, false));
    EXPECT_TRUE (waitWhilePumping (
        "the set to be saved as Morning",
        [&] { return main->currentSet() == sets.getChildFile ("Morning.quorrack"); }));
    EXPECT_EQ (evening.findChildFiles (juce::File::findFilesAndDirectories, true, "*").size(),
               inside.size());
}

// Answers that do not stand for a folder come back as they were chosen (so the load reports
// them), and the ones that do give exactly their folder.
class ChooserAnswers : public testsupport::TempHome
{
};

TEST_F (ChooserAnswers, OnlyAFileInsideABundleOrSetStandsForIt)
{
    const auto root = home;
    const auto bundle = root.getChildFile ("Synth.vst3");
    const auto so = bundle.getChildFile ("Contents/x86_64-linux/Synth.so");
    const auto set = root.getChildFile ("Gig.QuorRack");
    for (const auto& f : { so, root.getChildFile ("Loose/Contents/x86_64-linux/Loose.so"),
                           root.getChildFile ("Other.vst3/Resources/x86_64-linux/Other.so"),
                           root.getChildFile ("plain.so"), set.getChildFile ("project.json"),
                           root.getChildFile ("Notes/project.json"),
                           set.getChildFile ("plugin-states/project.json") })
        ASSERT_TRUE (testsupport::writeRaw (f, "x"));
    ASSERT_TRUE (root.getChildFile ("Folder.so").createDirectory());

    struct Case
    {
        juce::File answer, bundle, set;
    };
    const auto same = [] (const juce::File& f) { return Case{ f, f, f }; };
    const Case cases[] = {
        { so, bundle, so },
        same (bundle),
        { set.getChildFile ("project.json"), set.getChildFile ("project.json"), set },
        same (set),
        same (root.getChildFile ("Loose/Contents/x86_64-linux/Loose.so")),
        same (root.getChildFile ("Other.vst3/Resources/x86_64-linux/Other.so")),
        same (root.getChildFile ("plain.so")),
        same (root.getChildFile ("Folder.so")),
        same (bundle.getChildFile ("Contents/x86_64-linux/Missing.so")),
        same (root.getChildFile ("Notes/project.json")),
        same (set.getChildFile ("plugin-states/project.json")),
        same (juce::File()),
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.answer.getFullPathName());
        EXPECT_EQ (chooser_answers::vst3Bundle (c.answer), c.bundle);
        EXPECT_EQ (chooser_answers::setFolder (c.answer), c.set);
    }
}

// A plug-in picked with Ctrl+P from outside the VST3 folders is the musician's choice: the
// plug-in path cache remembers it under the plug-in's key, so a set that holds it loads it
// again (a set's own path names no code that may run otherwise).
TEST_F (ActionsTest, APluginFileChosenOutsideTheVst3FoldersLoadsAgainWithItsSet)
{
    if (usesNativeDialog())
        GTEST_SKIP() << "zenity or kdialog is installed: JUCE's dialog is not used";
    const auto bundle =
        home.getChildFile ("Downloads").getChildFile (testplugins::synth().getFileName());
    ASSERT_TRUE (testplugins::synth().copyDirectoryTo (bundle));
    main->pluginLoader().doLoadPluginFile();
    ASSERT_TRUE (answerChooser (bundle));
    ASSERT_TRUE (waitWhilePumping ("the chosen plug-in to load",
                                   [this] { return model->host.hasPlugin (0, kVoice); }));
    EXPECT_EQ (PluginPathCache().resolve ("kavra-tests__kavratestsynth"),
               std::optional<juce::File> (bundle));

    main->saveSetTo (home.getChildFile ("Music/Kavra Rack/Sets/Chosen"));
    const auto set = main->currentSet();
    main->doNewSet();
    ASSERT_FALSE (model->host.hasPlugin (0, kVoice));
    main->loadSetFrom (set);
    EXPECT_TRUE (model->host.hasPlugin (0, kVoice));
    ASSERT_TRUE (track (0).voice.has_value());
    EXPECT_EQ (track (0).voice->identityPath, bundle.getFullPathName().toStdString());
}

// "+ FX" opens the plug-in browser for an effect: its "Load .vst3 file…" adds the chosen
// plug-in after the chain, as its cards do, and the instrument stays.
TEST_F (ActionsTest, LoadFileAfterAddFxAddsAnEffectAndKeepsTheInstrument)
{
    if (usesNativeDialog())
        GTEST_SKIP() << "zenity or kdialog is installed: JUCE's dialog is not used";
    loadVoice (0);
    const auto voice = model->host.slotInstance (0, kVoice);
    main->performPage().onAddFx();
    main->pluginPage().onLoadFile();
    ASSERT_TRUE (answerChooser (testplugins::gain()));
    ASSERT_TRUE (waitWhilePumping ("the chosen effect to load",
                                   [this] { return model->host.hasPlugin (0, fx (0)); }));
    ASSERT_EQ (track (0).fx.size(), 1u);
    EXPECT_EQ (track (0).fx[0].name, "KavraTestGain");
    EXPECT_EQ (model->host.slotInstance (0, kVoice), voice);
    EXPECT_EQ (track (0).voice->name, "KavraTestSynth");
}

// "+ FX", then "Load .vst3 file…" answered with a file that only looks like a plug-in: no effect
// slot is added, and the plug-in browser says why.
TEST_F (ActionsTest, LoadFileAfterAddFxWithAFileThatIsNoPlugInAddsNothingAndSaysWhy)
{
    if (usesNativeDialog())
        GTEST_SKIP() << "zenity or kdialog is installed: JUCE's dialog is not used";
    loadVoice (0);
    const auto notAPlugin = home.getChildFile ("Downloads").getChildFile ("Broken.vst3");
    ASSERT_TRUE (testsupport::writeRaw (notAPlugin, "not a plug-in"));
    main->performPage().onAddFx();
    main->pluginPage().onLoadFile();
    ASSERT_TRUE (answerChooser (notAPlugin));
    ASSERT_TRUE (waitWhilePumping ("the plug-in browser's status line", [this]
                                   { return main->pluginPage().getStatusText().isNotEmpty(); }));
    EXPECT_EQ (main->pluginPage().getStatusText(),
               "Couldn't load Broken.vst3: it is not a VST3 plug-in.");
    EXPECT_TRUE (track (0).fx.empty());
    EXPECT_EQ (track (0).selection, kVoice);
    EXPECT_FALSE (model->host.hasPlugin (0, fx (0)));
}

// The open popup menu's item of that text, once the menu shows.
juce::Component* menuItem (const juce::String& text)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* menu = desktop.getComponent (i); menu != nullptr && menu->isShowing())
            if (auto* item = findChild<juce::Component> (
                    *menu,
                    [&text] (juce::Component& c)
                    {
                        const auto* handler = c.getAccessibilityHandler();
                        return handler != nullptr &&
                               handler->getRole() == juce::AccessibilityRole::menuItem &&
                               handler->getTitle() == text;
                    }))
                return item;
    return nullptr;
}

// A press held as a hand holds it: a popup menu follows the button's state as it polls it.
testing::AssertionResult pressOn (const juce::Component& c)
{
    if (auto moved = xdotool (moveTo (c.getScreenBounds().getCentre())); !moved)
        return moved;
    pumpMessagesUntil ([] { return false; }, 300);
    if (auto down = xdotool ({ "mousedown", "1" }); !down)
        return down;
    pumpMessagesUntil ([] { return false; }, 150);
    return xdotool ({ "mouseup", "1" });
}

// Presses the open menu's item of that text until the menu closes. The menu polls the button
// 20 times a second; on a busy machine a poll can miss the whole press, and the menu then
// stays open, waiting for a press it never saw.
testing::AssertionResult chooseMenuItem (const juce::String& text)
{
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        const auto* item = menuItem (text);
        if (item == nullptr)
            return testing::AssertionFailure() << "no menu item \"" << text << "\" shows";
        if (auto pressed = pressOn (*item); !pressed)
            return pressed;
        if (pumpMessagesUntil ([&text] { return menuItem (text) == nullptr; }, 5000))
            return testing::AssertionSuccess();
    }
    return testing::AssertionFailure()
           << "the menu stayed open after 3 presses on \"" << text << "\"";
}

// A file chosen with Ctrl+P that holds several plug-ins asks which one, in a menu of their
// names: the one clicked loads under its own name, the slot keeps its id and the path cache
// remembers the choice with it. (A bundle of one plug-in asks nothing: the cases above.)
TEST_F (ActionsTest, AFileOfSeveralPlugInsAsksWhichOneAndRemembersIt)
{
    const auto reference = testplugins::referencePlugin ("mda-vst3.vst3");
    if (!reference.isDirectory())
        GTEST_SKIP() << testplugins::referenceSkipReason (reference);
    if (usesNativeDialog())
        GTEST_SKIP() << "zenity or kdialog is installed: JUCE's dialog is not used";
    main->pluginLoader().doLoadPluginFile();
    ASSERT_TRUE (answerChooser (reference));

    ASSERT_TRUE (waitWhilePumping ("a menu of the bundle's plug-ins to show",
                                   [] { return menuItem ("mda EPiano") != nullptr; }));
    EXPECT_NE (menuItem ("mda Ambience"), nullptr);
    EXPECT_NE (menuItem ("mda JX10"), nullptr);
    ASSERT_TRUE (chooseMenuItem ("mda EPiano"));

    ASSERT_TRUE (waitWhilePumping ("the chosen plug-in to load",
                                   [this] { return model->host.hasPlugin (0, kVoice); }));
    EXPECT_EQ (model->host.slotInstance (0, kVoice)->getName(), "mda EPiano");
    ASSERT_TRUE (track (0).voice.has_value());
    EXPECT_EQ (track (0).voice->name, "mda EPiano");
    EXPECT_EQ (track (0).voice->identityUniqueId, "9cc93869");
    const auto key = juce::String (quor::asset::assetSlug (
        model->host.slotInstance (0, kVoice)->getPluginDescription().manufacturerName.toStdString(),
        "mda EPiano"));
    const PluginPathCache cache;
    EXPECT_EQ (cache.resolve (key), std::optional<juce::File> (reference));
    EXPECT_EQ (cache.uniqueIdOf (key), "9cc93869");
}

// A preset whose plug-in is located by hand in a file of several plug-ins asks which one; a menu
// dismissed without a choice cancels the load and says so, as a cancelled chooser does, instead
// of leaving "Locating…" on the status line. (The menu is dismissed as a click away or Escape
// ends it; where that lands on a display without a window manager is not what is tested.)
TEST_F (ActionsTest, ADismissedMenuOfPlugInsCancelsTheLocatedPreset)
{
    const auto reference = testplugins::referencePlugin ("mda-vst3.vst3");
    if (!reference.isDirectory())
        GTEST_SKIP() << testplugins::referenceSkipReason (reference);
    if (usesNativeDialog())
        GTEST_SKIP() << "zenity or kdialog is installed: JUCE's dialog is not used";
    auto card = synthPresetCard ("Keys", "keys.vststate");
    card.vendor = "mda";
    card.product = "mda EPiano";
    card.pluginPath.clear();
    main->pluginLoader().doLoadPreset (card, {},
                                       juce::ModifierKeys (juce::ModifierKeys::altModifier));
    EXPECT_EQ (main->presetPage().getStatusText(),
               juce::String::fromUTF8 ("Locating mda EPiano\xe2\x80\xa6"));
    ASSERT_TRUE (answerChooser (reference));
    ASSERT_TRUE (waitWhilePumping ("a menu of the bundle's plug-ins to show",
                                   [] { return menuItem ("mda EPiano") != nullptr; }));

    juce::PopupMenu::dismissAllActiveMenus();
    EXPECT_TRUE (
        waitWhilePumping ("\"Load cancelled.\" on the preset browser's status line", [this]
                          { return main->presetPage().getStatusText() == "Load cancelled."; }))
        << main->presetPage().getStatusText();
    EXPECT_FALSE (model->host.hasPlugin (0, kVoice));
    EXPECT_FALSE (track (0).voice.has_value());
}

} // namespace
