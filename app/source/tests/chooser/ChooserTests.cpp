// The plug-in and set choosers answered through a real dialog on the test display, driven by
// real X input (xdotool): JUCE's own dialog, and zenity's when it is on the PATH (JUCE uses the
// desktop's dialog whenever zenity or kdialog is installed, so each run tests the one it gets).
//
// A plug-in is a ".vst3" folder: every plug-in chooser must accept that folder and the ".so"
// inside it, load the plug-in, and (for the locate roads) write the plug-in path cache. A set is
// a ".quorrack" folder: "Load set" must accept it and the "project.json" inside it.

#include "../actions/ActionsFixture.h"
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
using quor::testing::waitFor;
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

testing::AssertionResult clickOn (const juce::Component& c)
{
    const auto centre = c.getScreenBounds().getCentre();
    return xdotool (
        { "mousemove", "--sync", juce::String (centre.x), juce::String (centre.y), "click", "1" });
}

// Clicks the component until it holds the keyboard focus. On a loaded machine a click sent soon
// after a dialog shows now and then gives it no focus (the click or the focus change is lost
// while the window is still coming up), and no wait brings it: another click, after a few
// seconds of waiting for the focus, does.
testing::AssertionResult clickUntilFocused (juce::Component& c, const std::string& what)
{
    int clicks = 0;
    std::string lastClick;
    auto focused = waitFor (
        what + " to take the keyboard focus",
        [&]
        {
            if (clicks++ > 0)
                std::cerr << "no focus after click " << clicks - 1 << " on " << what
                          << ": clicking again\n";
            if (auto clicked = clickOn (c); !clicked)
            {
                lastClick = clicked.message();
                return false;
            }
            return static_cast<bool> (waitWhilePumping (
                {}, [&c] { return c.hasKeyboardFocus (false); }, std::chrono::seconds (5)));
        });
    if (!focused)
        focused << " (" << clicks << " clicks" << (lastClick.empty() ? "" : "; the last: ")
                << lastClick << ")";
    return focused;
}

juce::FileChooserDialogBox* openDialog()
{
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* box = dynamic_cast<juce::FileChooserDialogBox*> (
                juce::TopLevelWindow::getTopLevelWindow (i));
            box != nullptr && box->isShowing())
            return box;
    return nullptr;
}

template <typename Wanted>
Wanted* findChild (juce::Component& root, const std::function<bool (Wanted&)>& matches)
{
    for (auto* child : root.getChildren())
    {
        if (auto* wanted = dynamic_cast<Wanted*> (child); wanted != nullptr && matches (*wanted))
            return wanted;
        if (auto* found = findChild<Wanted> (*child, matches))
            return found;
    }
    return nullptr;
}

// JUCE's dialog as a musician uses it: click the name box, type the path, press Enter (which
// opens a folder or picks a file), then press the dialog's Open button.
void answerJuceDialog (const juce::String& path)
{
    juce::FileChooserDialogBox* box = nullptr;
    ASSERT_TRUE (waitWhilePumping ("a file chooser to show",
                                   [&box] { return (box = openDialog()) != nullptr; }));
    pumpMessagesUntil ([] { return false; }, 300);
    auto* nameBox = findChild<juce::TextEditor> (
        *box, [] (juce::TextEditor& e)
        { return dynamic_cast<juce::FileBrowserComponent*> (e.getParentComponent()) != nullptr; });
    auto* open = findChild<juce::TextButton> (*box, [] (juce::TextButton& b)
                                              { return b.getButtonText() == "Open"; });
    ASSERT_NE (nameBox, nullptr);
    ASSERT_NE (open, nullptr);
    ASSERT_TRUE (clickUntilFocused (*nameBox, "the name box"));
    ASSERT_TRUE (xdotool ({ "type", "--delay", "2", path }));
    ASSERT_TRUE (xdotool ({ "key", "Return" }));
    pumpMessagesUntil ([] { return false; }, 200);
    ASSERT_TRUE (clickOn (*open));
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
    juce::FileChooserDialogBox* box = nullptr;
    ASSERT_TRUE (waitWhilePumping ("a file chooser to show",
                                   [&box] { return (box = openDialog()) != nullptr; }));
    auto* browser = findChild<juce::FileBrowserComponent> (*box, [] (juce::FileBrowserComponent&)
                                                           { return true; });
    ASSERT_NE (browser, nullptr);
    EXPECT_EQ (browser->getRoot(), sets);
    auto* nameBox = findChild<juce::TextEditor> (
        *box, [] (juce::TextEditor& e)
        { return dynamic_cast<juce::FileBrowserComponent*> (e.getParentComponent()) != nullptr; });
    ASSERT_NE (nameBox, nullptr);
    EXPECT_EQ (nameBox->getText(), "Evening");

    ASSERT_TRUE (clickUntilFocused (*nameBox, "the name box"));
    ASSERT_TRUE (xdotool ({ "key", "ctrl+a", "BackSpace" }));
    ASSERT_TRUE (xdotool ({ "type", "--delay", "2", "Morning" }));
    ASSERT_TRUE (xdotool ({ "key", "Return" }));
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
    ASSERT_NO_FATAL_FAILURE (answerJuceDialog (bundle.getFullPathName()));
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
    ASSERT_NO_FATAL_FAILURE (answerJuceDialog (testplugins::gain().getFullPathName()));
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
    ASSERT_NO_FATAL_FAILURE (answerJuceDialog (notAPlugin.getFullPathName()));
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
    const auto centre = c.getScreenBounds().getCentre();
    if (auto moved =
            xdotool ({ "mousemove", "--sync", juce::String (centre.x), juce::String (centre.y) });
        !moved)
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
    ASSERT_NO_FATAL_FAILURE (answerJuceDialog (reference.getFullPathName()));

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
    ASSERT_NO_FATAL_FAILURE (answerJuceDialog (reference.getFullPathName()));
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
