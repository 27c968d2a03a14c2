// What the window and the log say when a set loads only in part or a save is refused: each
// message names the slot as the window counts it, the set and the file, says the cause as it
// is, stays one readable line in the log however many slots it concerns, and shows what came
// from disk made safe.

#include "SetActionsFixture.h"

#include "kavra/rack/host/LogSafe.h"
#include "quor/ui/AppLookAndFeel.h"

#include <nlohmann/json.hpp>

#include <fstream>

namespace
{
using namespace actionstest;
using testplugins::LogCapture;
namespace fs = std::filesystem;

class SetMessages : public SetActions
{
protected:
    // A saved set with the synth as track 1's voice and two gain effects after it.
    juce::File savedSet (const juce::String& name) { return savedPlainSet (name, 2); }

    static nlohmann::json projectOf (const juce::File& set)
    {
        return nlohmann::json::parse (
            set.getChildFile ("project.json").loadFileAsString().toStdString());
    }

    static void writeProject (const juce::File& set, const nlohmann::json& document)
    {
        ASSERT_TRUE (testsupport::writeRaw (set.getChildFile ("project.json"), document.dump (2)));
    }

    // A slot of the set whose plug-in is nowhere on this machine.
    static nlohmann::json goneSlot (nlohmann::json slot)
    {
        slot["identity"]["path"] = "/nowhere/Gone.vst3";
        slot["identity"]["unique_id"] = "";
        slot["name"] = "Gone";
        slot["state_ref"] = "";
        return slot;
    }
};

// The messages of a set that loads in part and of a save that is refused, each with the text it
// shows in the window and the line it writes to the log.
TEST_F (SetMessages, EachMessageNamesItsPlaceAndCauseInAFewPlainWords)
{
    enum class Action
    {
        load,
        save
    };
    struct Case
    {
        const char* name;
        Action action;
        const char* title; // the window's first line
        // Makes the fault in the saved set; returns the folder to load or save.
        std::function<juce::File (const juce::File& set)> fault;
        // The window's text after its title: exactly, or where `exact` is false each part of
        // it, with "<set>" standing for the set folder's path.
        juce::StringArray window;
        bool exact;
        juce::String logStart; // a line of the log starts with this
    };
    const char* const kPart = "The set loaded, but not all of it";
    const char* const kNotLoaded = "Couldn't load the set";
    const char* const kNotSaved = "Couldn't save the set";
    const Case cases[] = {
        { "an effect whose plug-in is gone",
          Action::load,
          kPart,
          [] (const juce::File& set)
          {
              auto document = projectOf (set);
              auto& slot = document["tracks"][0]["fx"][1];
              slot = goneSlot (slot);
              writeProject (set, document);
              return set;
          },
          { "Couldn't load Gone (track 1, effect 2): Gone.vst3 was not found.\n"
            "Its slot and state are kept for a later save." },
          true,
          "Quor Rack: plugin UNRESOLVED for track 1, effect 2 (/nowhere/Gone.vst3) " },
        { "528 slots whose plug-ins are gone",
          Action::load,
          kPart,
          [] (const juce::File& set)
          {
              auto document = projectOf (set);
              const auto voice = goneSlot (document["tracks"][0]["voice"]);
              const auto effect = goneSlot (document["tracks"][0]["fx"][0]);
              for (auto& track : document["tracks"])
              {
                  track["voice"] = voice;
                  track["fx"] = nlohmann::json::array();
                  for (std::size_t j = 0; j < quor::core::Track::kMaxEffects; ++j)
                      track["fx"].push_back (effect);
              }
              writeProject (set, document);
              return set;
          },
          { "Couldn't load Gone (track 1, voice): Gone.vst3 was not found.\n"
            "Couldn't load Gone (track 1, effect 1): Gone.vst3 was not found.\n"
            "Couldn't load Gone (track 1, effect 2): Gone.vst3 was not found.\n"
            "Couldn't load Gone (track 1, effect 3): Gone.vst3 was not found.\n"
            "Couldn't load Gone (track 1, effect 4): Gone.vst3 was not found.\n"
            "And 523 more.\n"
            "Their slots and states are kept for a later save." },
          true,
          "Quor Rack: plugin UNRESOLVED for track 16, effect 32 (/nowhere/Gone.vst3) " },
        { "a file standing at plugin-states",
          Action::load,
          kPart,
          [] (const juce::File& set)
          {
              const auto states = set.getChildFile ("plugin-states");
              EXPECT_TRUE (states.deleteRecursively());
              EXPECT_TRUE (testsupport::writeRaw (states, "not a folder"));
              return set;
          },
          { "track 1, voice: plugin-states in the set is a file, not a folder; ",
            "track 1, effect 1: plugin-states in the set is a file, not a folder; ",
            "track 1, effect 2: plugin-states in the set is a file, not a folder." },
          false,
          "Quor Rack: plugin state not restored for track 1, voice (" },
        { "a folder standing at a state file's name",
          Action::load,
          kPart,
          [this] (const juce::File& set)
          {
              const auto state =
                  set.getChildFile ("plugin-states").getChildFile (track (0).fx[0].stateRef);
              EXPECT_TRUE (state.deleteFile());
              EXPECT_TRUE (state.getChildFile ("inside").createDirectory());
              return set;
          },
          { "track 1, effect 1: it is a folder, not a plain file." },
          false,
          "Quor Rack: plugin state not restored for track 1, effect 1 (fx-" },
        { "project.json with bytes that are not UTF-8",
          Action::load,
          kNotLoaded,
          [] (const juce::File& set)
          {
              std::ofstream (set.getChildFile ("project.json").getFullPathName().toStdString(),
                             std::ios::binary)
                  << "{\"name\": \"Set \xff\"}";
              return set;
          },
          { "project.json in <set> is damaged: ", "ill-formed UTF-8 byte" },
          false,
          "Quor Rack load failed: project.json in " },
        { "a set holding text that is not UTF-8",
          Action::save,
          kNotSaved,
          [this] (const juce::File& set)
          {
              rack().track (3).name = "Bass \xff";
              return set;
          },
          { "cannot write project.json in <set>: the set holds text that is not valid UTF-8" },
          true,
          "Quor Rack save failed: cannot write project.json in " },
        { "a set larger than 4 MB",
          Action::save,
          kNotSaved,
          [this] (const juce::File& set)
          {
              model->project.unknownKeys["pad"] =
                  std::string (quor::project::kMaxProjectFileBytes, 'p');
              return set;
          },
          { "cannot write project.json in <set>: the set would be larger than 4 MB, too large to "
            "load again; remove some effects or parameters" },
          true,
          "Quor Rack save failed: cannot write project.json in " },
        { "a read-only set whose name holds control characters",
          Action::save,
          kNotSaved,
          [] (const juce::File& set)
          {
              const auto odd = set.getSiblingFile ("Odd\x1b[2J\nName.quorrack");
              EXPECT_TRUE (set.copyDirectoryTo (odd));
              EXPECT_TRUE (setModeOf (odd, 0555));
              return odd;
          },
          { "<set> is read-only, so the set was not saved over. Save it under another name, or "
            "make the folder writable." },
          true,
          "Quor Rack save failed: " },
    };
    // On screen, as the window is, so that each alert opens inside it.
    main->addToDesktop (0);
    main->setVisible (true);
    int round = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto set = c.fault (savedSet ("Messages " + juce::String (++round)));
        const auto shownSet = kavra::rack::host::logSafe (set.getFullPathName());
        LogCapture log;
        if (c.action == Action::load)
            main->loadSetFrom (set);
        else
            main->saveSetTo (set);

        const auto problem = main->setProblem();
        const auto text = problem.fromFirstOccurrenceOf ("\n", false, false);
        EXPECT_EQ (problem.upToFirstOccurrenceOf ("\n", false, false), c.title);
        if (c.exact)
        {
            EXPECT_EQ (text, c.window.joinIntoString ("").replace ("<set>", shownSet));
        }
        for (const auto& part : c.window)
            EXPECT_TRUE (text.contains (part.replace ("<set>", shownSet))) << text;
        EXPECT_FALSE (text.containsAnyOf ("\r\x1b")) << text;
        ASSERT_NE (main->setProblemAlert(), nullptr);
        EXPECT_EQ (main->setProblemAlert()->getParentComponent(), main.get());
        EXPECT_GE (main->setProblemAlert()->getX(), 0) << "the alert fits in the window";
        EXPECT_LE (main->setProblemAlert()->getRight(), main->getWidth());
        std::cout << "[ message  ] " << text.replace ("\n", " / ") << "\n";

        EXPECT_TRUE (logged (log, c.logStart)) << log.text();
        for (const auto& line : log.lines())
        {
            EXPECT_FALSE (line.containsAnyOf ("\n\r\x1b")) << line;
            EXPECT_LT (line.length(), 2000) << line.substring (0, 300);
        }
        setModeOf (set, 0755);
    }
}

} // namespace

namespace
{
using namespace actionstest;
using testplugins::LogCapture;

// The perform page with the set's alert over it above the edit page, at half size, as one PNG in
// the folder KAVRA_SCREENSHOT_DIR names (nothing when it is not set).
void writePages (MainComponent& main, const juce::String& name)
{
    if (juce::SystemStats::getEnvironmentVariable ("KAVRA_SCREENSHOT_DIR", {}).isEmpty())
        return;
    const auto bounds = main.getLocalBounds();
    main.setMode (quor::ui::Mode::Perform);
    const auto perform = main.createComponentSnapshot (bounds, true, 1.0f);
    if (auto* alert = main.setProblemAlert())
        alert->setVisible (false);
    main.setMode (quor::ui::Mode::Edit);
    const auto edit = main.createComponentSnapshot (bounds, true, 1.0f);
    juce::Image both (juce::Image::RGB, bounds.getWidth() / 2, bounds.getHeight(), true);
    {
        juce::Graphics g (both);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (perform, { 0.0f, 0.0f, bounds.getWidth() / 2.0f, bounds.getHeight() / 2.0f });
        g.drawImage (edit, { 0.0f, bounds.getHeight() / 2.0f, bounds.getWidth() / 2.0f,
                             bounds.getHeight() / 2.0f });
    }
    writeScreenshotImage (both, name);
}

// A set whose voice names a plug-in that does not load, for each cause the set road meets.
class SetLoadCauses : public SetActions
{
protected:
    juce::File vst3() const { return home.getChildFile (".vst3"); }

    // The saved set with track 1's voice naming `path` (and `uniqueId`, any JSON value) as
    // `name`; its window text once loaded.
    juce::String loadVoiceNaming (const juce::String& name, const juce::String& path,
                                  const nlohmann::json& uniqueId = "")
    {
        main->doNewSet();
        loadVoice (0);
        const auto set = sets().getChildFile ("Cause " + juce::String (++round) + ".quorrack");
        main->saveSetTo (set);
        EXPECT_EQ (main->currentSet(), set) << main->setProblem();
        auto document = nlohmann::json::parse (
            set.getChildFile ("project.json").loadFileAsString().toStdString());
        auto& voice = document["tracks"][0]["voice"];
        voice["identity"]["path"] = path.toStdString();
        voice["identity"]["unique_id"] = uniqueId;
        voice["name"] = name.toStdString();
        EXPECT_TRUE (testsupport::writeRaw (set.getChildFile ("project.json"), document.dump (2)));
        main->loadSetFrom (set);
        EXPECT_TRUE (main->setProblem().startsWith ("The set loaded, but not all of it\n"))
            << main->setProblem();
        return main->setProblem().fromFirstOccurrenceOf ("\n", false, false);
    }

    int round = 0;
};

// Each cause a set's slot fails to load for is named in the window, one line for the slot, in
// the words the file road uses: a file that is no VST3, a bundle whose code the system refuses,
// a plug-in that needs four channels, a unique id that is not text in a bundle of several, and a
// bundle that is not there ("not found" only for that one).
TEST_F (SetLoadCauses, TheAlertNamesEachCause)
{
    ASSERT_TRUE (vst3().createDirectory());
    ASSERT_TRUE (testsupport::writeRaw (vst3().getChildFile ("Broken.vst3"), "not a plug-in"));
    const auto cracked = vst3().getChildFile ("Cracked.vst3");
    ASSERT_TRUE (testsupport::writeRaw (cracked.getChildFile ("Contents/x86_64-linux/Cracked.so"),
                                        "not a shared object"));
    ASSERT_TRUE (
        testplugins::quad().createSymbolicLink (vst3().getChildFile ("KavraTestQuad.vst3"), true));
    const auto mda = testplugins::referencePlugin ("mda-vst3.vst3");
    if (mda.isDirectory())
        ASSERT_TRUE (mda.createSymbolicLink (vst3().getChildFile ("mda-vst3.vst3"), true));

    const struct
    {
        const char* name;
        juce::String path;
        nlohmann::json uniqueId;
        juce::String line; // the slot's line in the window, or its start
    } cases[] = {
        { "Broken", vst3().getChildFile ("Broken.vst3").getFullPathName(), "",
          "Couldn't load Broken (track 1, voice): Broken.vst3 is not a VST3 plug-in." },
        { "Cracked", cracked.getFullPathName(), "",
          "Couldn't load Cracked (track 1, voice): Cracked.vst3's code could not be loaded (file "
          "too short)." },
        { "KavraTestQuad", vst3().getChildFile ("KavraTestQuad.vst3").getFullPathName(), "",
          "Couldn't load KavraTestQuad (track 1, voice): KavraTestQuad needs 4 channels and a "
          "track's chain has two." },
        { "mda", vst3().getChildFile ("mda-vst3.vst3").getFullPathName(), 7,
          "Couldn't load mda (track 1, voice): its unique id 7 is not text, so it names none of "
          "the " },
        { "Gone", vst3().getChildFile ("Gone.vst3").getFullPathName(), "",
          "Couldn't load Gone (track 1, voice): Gone.vst3 was not found." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        if (juce::String (c.name) == "mda" && !mda.isDirectory())
        {
            std::cout << "[ skipped  ] " << testplugins::referenceSkipReason (mda) << "\n";
            continue;
        }
        const auto text = loadVoiceNaming (c.name, c.path, c.uniqueId);
        std::cout << "[ message  ] " << text.replace ("\n", " / ") << "\n";
        const auto lines = juce::StringArray::fromLines (text);
        ASSERT_EQ (lines.size(), 2) << text;
        EXPECT_TRUE (lines[0].startsWith (c.line)) << lines[0];
        EXPECT_EQ (lines[1], "Its slot and state are kept for a later save.");
        EXPECT_EQ (lines[0].contains ("not found"), juce::String (c.name) == "Gone") << lines[0];
        EXPECT_FALSE (model->host.hasPlugin (0, kVoice));

        // The slot's own line on both pages gives the alert's cause, not "plug-in not found".
        const auto cause = lines[0]
                               .fromFirstOccurrenceOf ("): ", false, false)
                               .upToLastOccurrenceOf (".", false, false);
        const auto slotLine = juce::String (c.name) + ": " + cause +
                              juce::String::fromUTF8 (" \xe2\x80\x94 the slot keeps its sound");
        EXPECT_TRUE (main->performPage().getNoSourceLabel().getText().startsWith (slotLine))
            << main->performPage().getNoSourceLabel().getText();
        EXPECT_TRUE (main->editPage().getNoteLabel().getText().startsWith (slotLine))
            << main->editPage().getNoteLabel().getText();
    }
}

// A name and a path from the set that hold ESC, BEL and a line break reach the window and the
// log escaped, and a name longer than a window line is cut with an ellipsis; the alert fits in
// the window.
TEST_F (SetLoadCauses, NamesFromTheSetAreEscapedAndCut)
{
    // On screen, as the window is, so that the alert opens inside it.
    main->addToDesktop (0);
    main->setVisible (true);
    const auto odd = juce::String ("Odd\x1b[2J\x07\nName");
    LogCapture log;
    const auto text = loadVoiceNaming (odd, vst3().getChildFile (odd + ".vst3").getFullPathName());
    EXPECT_TRUE (text.startsWith ("Couldn't load Odd\\x1b[2J\\x07\\nName (track 1, voice): "
                                  "Odd\\x1b[2J\\x07\\nName.vst3 was not found."))
        << text;
    EXPECT_FALSE (text.containsAnyOf ("\x1b\x07")) << text;
    for (const auto& line : log.lines())
        EXPECT_FALSE (line.containsAnyOf ("\n\r\x1b\x07")) << line;

    const auto longName = juce::String::repeatedString ("Long", 100);
    const auto cut = loadVoiceNaming (longName, "/nowhere/" + longName + ".vst3");
    EXPECT_TRUE (cut.startsWith ("Couldn't load " + longName.substring (0, 63) +
                                 juce::String::fromUTF8 ("\xe2\x80\xa6 (track 1, voice)")))
        << cut;
    ASSERT_NE (main->setProblemAlert(), nullptr);
    EXPECT_LE (main->setProblemAlert()->getRight(), main->getWidth());
    EXPECT_GE (main->setProblemAlert()->getX(), 0);
}

// A set whose voice, effect, preset and folder are named with ESC, BEL and a line break: every
// place the perform and edit pages show them (the chain's chips, the header, the card, the
// "FX" label, the slot lines, the set's name) shows them escaped, as the alert does; the alert's
// warning sign is drawn inside its box. With KAVRA_SCREENSHOT_DIR set, both pages are written to
// "escaped-names.png" there.
TEST_F (SetLoadCauses, ThePagesShowNamesFromTheSetEscaped)
{
    quor::ui::AppLookAndFeel look;
    juce::LookAndFeel::setDefaultLookAndFeel (&look);
    main->addToDesktop (0);
    main->setVisible (true);
    ASSERT_TRUE (vst3().createDirectory());
    ASSERT_TRUE (testsupport::writeRaw (vst3().getChildFile ("Broken.vst3"), "not a plug-in"));
    const std::string odd = "Odd\x1b[2J\x07\nName";
    const juce::String shown = "Odd\\x1b[2J\\x07\\nName";

    const auto saved = savedPlainSet ("Plain");
    ASSERT_EQ (main->currentSet(), saved);
    auto document = projectOf (saved);
    auto& voice = document["tracks"][0]["voice"];
    voice["name"] = odd;
    voice["preset_name"] = odd;
    voice["identity"]["path"] = vst3().getChildFile ("Broken.vst3").getFullPathName().toStdString();
    auto& effect = document["tracks"][0]["fx"][0];
    effect["name"] = odd;
    effect["identity"]["path"] = "/nowhere/Gone.vst3";
    ASSERT_TRUE (testsupport::writeRaw (saved.getChildFile ("project.json"), document.dump (2)));
    const auto set = sets().getChildFile (juce::String::fromUTF8 (odd.c_str()) + ".quorrack");
    ASSERT_TRUE (saved.moveFileTo (set));

    main->loadSetFrom (set);
    select (0, kVoice);
    main->setMode (quor::ui::Mode::Perform);
    main->refresh();

    auto& perform = main->performPage();
    auto& edit = main->editPage();
    const struct
    {
        const char* where;
        juce::String text;
    } places[] = {
        { "the source's chip", perform.getChain().getBlock (0)->getButtonText() },
        { "the effect's chip", perform.getChain().getBlock (1)->getButtonText() },
        { "the perform header", perform.getHeaderLabel().getText() },
        { "the FX label", perform.getFxLabel().getText() },
        { "the source's line", perform.getNoSourceLabel().getText() },
        { "the effect's line", perform.getNoEffectLabel().getText() },
        { "the set's name", perform.getStatusBar().shownTitle() },
        { "the edit header", edit.getHeaderLabel().getText() },
        { "the edit note", edit.getNoteLabel().getText() },
        { "the alert", main->setProblem() },
    };
    for (const auto& place : places)
    {
        SCOPED_TRACE (place.where);
        EXPECT_TRUE (place.text.contains (shown)) << place.text;
        EXPECT_FALSE (place.text.containsAnyOf ("\x1b\x07\r")) << place.text;
        if (juce::String (place.where) != "the alert")
            EXPECT_FALSE (place.text.containsChar ('\n')) << place.text;
    }
    // The card cuts the name to its width, before an escape.
    const auto card = perform.getCard (0).shownName();
    EXPECT_TRUE (card.startsWith ("Odd\\x1b[2J")) << card;
    EXPECT_FALSE (card.containsAnyOf ("\x1b\x07\r\n")) << card;
    EXPECT_TRUE (perform.getNoSourceLabel().getText().startsWith (
        shown + ": Broken.vst3 is not a VST3 plug-in"))
        << perform.getNoSourceLabel().getText();
    EXPECT_TRUE (
        perform.getNoEffectLabel().getText().startsWith (shown + ": Gone.vst3 was not found"))
        << perform.getNoEffectLabel().getText();

    auto* alert = main->setProblemAlert();
    ASSERT_NE (alert, nullptr);
    const auto sign = quor::ui::AppLookAndFeel::alertIconArea (alert->getLocalBounds());
    EXPECT_TRUE (alert->getLocalBounds().reduced (16).contains (sign)) << sign.toString();

    writePages (*main, "escaped-names");
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

} // namespace
