// Saves never leave behind a file the set names: state files that are symbolic links, a
// plugin-states folder that is one, names no file can have, and the check at the end of every
// save, through the main component's set actions on real folders with the test plug-ins.

#include "HandWrittenSets.h"
#include "SetActionsFixture.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>

namespace
{
using namespace actionstest;
using testplugins::LogCapture;
namespace fs = std::filesystem;
using nlohmann::json;

// ---------------------------------------------------------------------------------------------
// Links where the set's state files are

enum class Link
{
    fileFromRoot,   // each held state file is a link to a file outside, its target from the root
    fileRelative,   // the same with a relative target
    statesFromRoot, // plugin-states itself is a link to a folder outside holding the files
};

struct LinkCase
{
    Link link;
    bool saveAs; // else saved over the set
    // In the save's message when it fails; empty when it succeeds and keeps each link.
    std::vector<const char*> reasons;
};

std::string linkName (const ::testing::TestParamInfo<LinkCase>& info)
{
    static const char* links[] = { "FileLinkFromRoot", "FileLinkRelative", "StatesFolderLink" };
    return std::string (links[(int) info.param.link]) + (info.param.saveAs ? "SaveAs" : "SaveOver");
}

// A set whose track 1 voice (the synth, which loads) and track 2 voice (a plug-in not installed
// here) name state files that are links, or lie in a plugin-states folder that is one; track 3's
// synth names no file, so every save writes one. Saved over the set or as a new one: each link
// is kept as a link with the same target text and nothing is written through it, or the save
// fails whole naming the files and why, leaving the set as it was. Either way the set, loaded
// again, still names each file and holds it, and the files outside are untouched.
class LinkedStates
    : public SetActions
    , public ::testing::WithParamInterface<LinkCase>
{
protected:
    inline static const std::vector<std::string> kHeld{ "voice-gone.vststate",
                                                        "voice-linked.vststate" };

    juce::File outside() { return home.getChildFile ("elsewhere"); }

    void writeSet (const juce::File& set, Link link)
    {
        writeProject (
            set,
            { { { "index", 0 }, { "voice", voice (identity (testplugins::synth()), kHeld[1]) } },
              { { "index", 1 }, { "voice", voice (gone(), kHeld[0]) } },
              { { "index", 2 }, { "voice", voice (identity (testplugins::synth()), "") } } });
        fs::create_directories (pathOf (outside()));
        for (const auto& name : kHeld)
            std::ofstream (pathOf (outside()) / name, std::ios::binary) << "outside " << name;
        const auto states = pathOf (set) / "plugin-states";
        if (link == Link::statesFromRoot)
        {
            fs::create_directory_symlink (pathOf (outside()), states);
            return;
        }
        fs::create_directories (states);
        for (const auto& name : kHeld)
            fs::create_symlink (link == Link::fileFromRoot
                                    ? pathOf (outside()) / name
                                    : fs::path ("../../../elsewhere/" + name),
                                states / name);
    }

    void expectHeldAfterLoading (const juce::File& set)
    {
        main->doNewSet();
        main->loadSetFrom (set);
        ASSERT_EQ (main->currentSet(), set) << main->setProblem();
        EXPECT_TRUE (main->setProblem().startsWith ("The set loaded, but not all of it"));
        EXPECT_TRUE (model->host.hasPlugin (0, kVoice));
        EXPECT_FALSE (model->host.hasPlugin (1, kVoice));
        for (int t = 0; t < 2; ++t)
        {
            EXPECT_EQ (track (t).voice->stateRef, kHeld[(std::size_t) (1 - t)]) << t;
            EXPECT_TRUE (track (t).voice->stateHeld) << t;
        }
    }
};

TEST_P (LinkedStates, AreKeptAsLinksOrTheSaveFailsNamingThem)
{
    const auto& c = GetParam();
    const auto set = sets().getChildFile ("Linked.quorrack");
    writeSet (set, c.link);
    const auto outsideBefore = filesUnder (outside());
    std::map<std::string, std::string> entries;
    for (const auto& name : kHeld)
        entries[name] = entryAt (pathOf (set) / "plugin-states" / name);
    const auto folderBefore = entryAt (pathOf (set) / "plugin-states");

    main->loadSetFrom (set);
    ASSERT_EQ (main->currentSet(), set) << main->setProblem();
    for (int t = 0; t < 2; ++t)
        ASSERT_TRUE (track (t).voice->stateHeld) << t;
    const auto target = c.saveAs ? sets().getChildFile ("Copy.quorrack") : set;

    if (!c.reasons.empty())
    {
        juce::StringArray reasons;
        for (const auto* reason : c.reasons)
            reasons.add (juce::String (reason)
                             .replace ("<set>", set.getFullPathName())
                             .replace ("<target>", target.getFullPathName()));
        expectSaveFails (set, target, reasons, 2);
        EXPECT_FALSE (sets().getChildFile ("Copy.quorrack").exists());
        EXPECT_EQ (namesIn (sets()), juce::StringArray ("Linked.quorrack"));
        EXPECT_EQ (entryAt (pathOf (set) / "plugin-states"), folderBefore);
        expectHeldAfterLoading (set);
    }
    else
    {
        LogCapture log;
        main->saveSetTo (target);
        ASSERT_EQ (main->currentSet(), target) << main->setProblem();
        EXPECT_FALSE (log.text().contains ("save failed")) << log.text();
        for (const auto& name : kHeld)
        {
            EXPECT_EQ (entryAt (pathOf (target) / "plugin-states" / name), entries[name]) << name;
            EXPECT_NE (projectOf (target).dump().find (name), std::string::npos) << name;
        }
        const auto written = track (2).voice->stateRef;
        EXPECT_EQ (entryAt (pathOf (target) / "plugin-states" / written).rfind ("file ", 0), 0u);
        expectHeldAfterLoading (target);
    }
    EXPECT_TRUE (filesUnder (outside()) == outsideBefore) << "a file outside the set changed";
}

INSTANTIATE_TEST_SUITE_P (
    SetActions, LinkedStates,
    ::testing::Values (
        LinkCase{ Link::fileFromRoot, false, {} }, LinkCase{ Link::fileFromRoot, true, {} },
        LinkCase{ Link::fileRelative, false, {} },
        LinkCase{ Link::fileRelative,
                  true,
                  { "2 plug-in states in <set> are symbolic links to a relative place, which "
                    "would name another file from <target>: "
                    "plugin-states/voice-linked.vststate; plugin-states/voice-gone.vststate. "
                    "Save the set over itself, or give the link a target from the root. The set "
                    "on disk was not changed." } },
        LinkCase{ Link::statesFromRoot,
                  false,
                  { "Couldn't save the set\nThe set names 2 plug-in states that <set> holds but "
                    "the save would leave behind: plugin-states/voice-gone.vststate; "
                    "plugin-states/voice-linked.vststate. plugin-states there is a symbolic "
                    "link, which a save neither copies nor writes through: make it a folder of "
                    "the set's own. The set on disk was not changed." } },
        LinkCase{ Link::statesFromRoot,
                  true,
                  { "The set names 2 plug-in states that <set> holds but the save would leave "
                    "behind: plugin-states/voice-gone.vststate; "
                    "plugin-states/voice-linked.vststate. plugin-states there is a symbolic "
                    "link" } }),
    linkName);

// ---------------------------------------------------------------------------------------------
// The check at the end of every save

// A set whose voice plug-in is not installed here and whose state file lies in a plugin-states
// folder that the musician replaced, while the set was open, by a link to where the files went:
// the save carries nothing through the link, so the end of the save finds the named file
// missing from the new copy, on Save and on Save As. The save fails whole naming the file, and
// nothing changes on disk; once plugin-states is a folder again, the same save succeeds.
TEST_F (SetActions, TheEndOfASaveFailsItWholeWhenANamedFileWouldBeMissing)
{
    const auto set = sets().getChildFile ("Set.quorrack");
    writeProject (set,
                  { { { "index", 0 }, { "voice", voice (gone(), "voice-gone.vststate") } },
                    { { "index", 1 }, { "voice", voice (identity (testplugins::synth()), "") } } });
    const auto states = pathOf (set) / "plugin-states";
    fs::create_directories (states);
    std::ofstream (states / "voice-gone.vststate", std::ios::binary) << "the voice's state";
    main->loadSetFrom (set);
    ASSERT_EQ (main->currentSet(), set) << main->setProblem();

    const auto moved = pathOf (home) / "moved-states";
    fs::rename (states, moved);
    fs::create_directory_symlink (moved, states);
    for (const auto& target : { set, sets().getChildFile ("Copy.quorrack") })
    {
        SCOPED_TRACE (target.getFileName());
        expectSaveFails (set, target,
                         { "The set names 1 plug-in state that " + set.getFullPathName() +
                           " holds but the save would leave behind: "
                           "plugin-states/voice-gone.vststate." });
        EXPECT_EQ (namesIn (sets()), juce::StringArray ("Set.quorrack"));
        EXPECT_EQ (bytesOf (moved / "voice-gone.vststate"), "the voice's state");
    }

    fs::remove (states);
    fs::rename (moved, states);
    for (const auto& target : { sets().getChildFile ("Copy.quorrack"), set })
    {
        SCOPED_TRACE (target.getFileName());
        main->saveSetTo (target);
        ASSERT_EQ (main->currentSet(), target) << main->setProblem();
        EXPECT_EQ (bytesOf (pathOf (target) / "plugin-states" / "voice-gone.vststate"),
                   "the voice's state");
    }
}

// ---------------------------------------------------------------------------------------------
// Names no file can have

// A hand-edited set whose voice (its plug-in not installed here) and kept effect name state
// files longer than any file name may be: no such file can exist, so there is nothing to carry
// and no save demands it. Save As and a save over the new set succeed; the set names both as
// read (a value Kavra does not use is written back as it was), and loads again as before.
TEST_F (SetActions, StateNamesLongerThanAFileNameMayBeDoNotStopASave)
{
    const auto set = sets().getChildFile ("Long.quorrack");
    const auto voiceRef = std::string (300, 'v') + ".vststate";
    const auto keptRef = std::string (256, 'k');
    json keptChain = json::array();
    for (int j = 0; j < static_cast<int> (quor::core::Track::kMaxEffects); ++j)
        keptChain.push_back (json::object());
    keptChain.push_back (effect (gone(), keptRef));
    writeProject (set,
                  { { { "index", 0 }, { "voice", voice (gone(), voiceRef) } },
                    { { "index", 1 }, { "fx", keptChain } },
                    { { "index", 2 }, { "voice", voice (identity (testplugins::synth()), "") } } });
    fs::create_directories (pathOf (set) / "plugin-states");
    main->loadSetFrom (set);
    ASSERT_EQ (main->currentSet(), set) << main->setProblem();

    const auto copy = sets().getChildFile ("Copy.quorrack");
    for (int save = 0; save < 2; ++save)
    {
        SCOPED_TRACE (save == 0 ? "Save As" : "Save over");
        LogCapture log;
        main->saveSetTo (copy);
        ASSERT_EQ (main->currentSet(), copy) << main->setProblem();
        EXPECT_FALSE (log.text().contains ("save failed")) << log.text();
        EXPECT_EQ (trackOf (copy, 0).at ("voice").at ("state_ref"), voiceRef);
        EXPECT_EQ (trackOf (copy, 1).at ("fx").at (quor::core::Track::kMaxEffects).at ("state_ref"),
                   keptRef);
        EXPECT_EQ (namesIn (copy.getChildFile ("plugin-states")),
                   juce::StringArray (juce::String (track (2).voice->stateRef)));
    }
    main->doNewSet();
    main->loadSetFrom (copy);
    ASSERT_EQ (main->currentSet(), copy) << main->setProblem();
    EXPECT_EQ (track (0).voice->stateRef, voiceRef);
    EXPECT_TRUE (track (0).voice->stateHeld);
    EXPECT_TRUE (model->host.hasPlugin (2, kVoice));
}

} // namespace
