// What the window and the log say when a set loads only in part or a save is refused: each
// message names the slot as the window counts it, the set and the file, says the cause as it
// is, stays one readable line in the log however many slots it concerns, and shows what came
// from disk made safe.

#include "SetActionsFixture.h"

#include "kavra/rack/host/LogSafe.h"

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
    juce::File savedSet (const juce::String& name)
    {
        main->doNewSet();
        loadVoice (0);
        loadEffects (0, 2);
        const auto set = sets().getChildFile (name + ".quorrack");
        main->saveSetTo (set);
        EXPECT_EQ (main->currentSet(), set) << main->setProblem();
        return set;
    }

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
          { "Plug-in not found (the slot and its state are kept for a later save): "
            "track 1, effect 2: Gone." },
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
          { "Plug-ins not found (the slot and its state are kept for a later save): "
            "track 1, voice: Gone; track 1, effect 1: Gone; track 1, effect 2: Gone; "
            "track 1, effect 3: Gone; track 1, effect 4: Gone; and 523 more." },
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
