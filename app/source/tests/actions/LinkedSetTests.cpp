// A set folder the musician keeps elsewhere (a synced folder, another drive) and reaches from the
// sets folder through a symbolic link: saves write into the folder the link leads to and leave
// the link as it is, or fail whole and say why, through the main component's set actions on real
// folders with the test plug-ins.

#include "SetActionsFixture.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace
{
using namespace actionstest;
using testplugins::LogCapture;
namespace fs = std::filesystem;

enum class Road
{
    save,  // opened through the link, Save
    saveAs // another set open, Save As choosing the link's name
};

enum class Chain
{
    fromRoot, // Sets/S.quorrack -> <synced>/S.quorrack
    relative, // the same with a relative target
    twoLinks  // Sets/S.quorrack -> Sets/Mid.quorrack -> <synced>/S.quorrack
};

struct LinkedCase
{
    Chain chain;
    Road road;
};

std::string linkedName (const ::testing::TestParamInfo<LinkedCase>& info)
{
    static const char* chains[] = { "LinkFromRoot", "RelativeLink", "ChainOfTwoLinks" };
    return std::string (chains[(int) info.param.chain]) +
           (info.param.road == Road::save ? "Save" : "SaveAs");
}

// Every link on the way from the sets folder with its target text, never followed.
std::vector<std::string> linkTexts (const std::vector<fs::path>& links)
{
    std::vector<std::string> texts;
    for (const auto& link : links)
        texts.push_back (fs::is_symlink (fs::symlink_status (link))
                             ? fs::read_symlink (link).string()
                             : std::string ("no longer a link"));
    return texts;
}

class LinkedSets : public SetActions
{
protected:
    juce::File synced() { return home.getChildFile ("synced"); }
    juce::File kept() { return synced().getChildFile ("S.quorrack"); }
    juce::File link() { return sets().getChildFile ("S.quorrack"); }

    // The set kept in the synced folder: the synth on track 1 at p0 0.3.
    void saveKeptSet()
    {
        loadVoice (0);
        turn (0.3f);
        main->saveSetTo (kept());
        ASSERT_EQ (main->currentSet(), kept()) << main->setProblem();
        main->doNewSet();
    }

    void turn (float p0)
    {
        model->controller.apply (quor::core::SetParameter{ 0, kVoice, "p0", p0 });
        testsupport::pumpMessagesUntil ([] { return false; }, 300);
    }

    float playsAfterLoading (const juce::File& set)
    {
        main->doNewSet();
        main->loadSetFrom (set);
        EXPECT_EQ (main->currentSet(), set) << main->setProblem();
        if (!model->host.hasPlugin (0, kVoice))
            return -1.0f;
        return model->host.currentSlotValues (0, kVoice)["p0"];
    }
};

// The set in the synced folder at p0 0.3, reached from the sets folder through a link from the
// root, a relative one or a chain of two. Opened through the link and saved with Save, or saved
// by Save As choosing the link's name from another open set (a save over the set the link leads
// to): the save succeeds, the new set is in the folder the link leads to, nothing stands beside
// it, every link on the way is as it was, and the set opened through the link, or from its own
// folder, plays the change.
class LinkedSetFolders
    : public LinkedSets
    , public ::testing::WithParamInterface<LinkedCase>
{
};

TEST_P (LinkedSetFolders, SaveWritesWhereTheLinkLeadsAndKeepsTheLink)
{
    const auto [chain, road] = GetParam();
    saveKeptSet();
    ASSERT_TRUE (sets().createDirectory());
    std::vector<fs::path> links{ pathOf (link()) };
    switch (chain)
    {
        case Chain::fromRoot:
            fs::create_directory_symlink (pathOf (kept()), links[0]);
            break;
        case Chain::relative:
            fs::create_directory_symlink ("../synced/S.quorrack", links[0]);
            break;
        case Chain::twoLinks:
            links.push_back (pathOf (sets().getChildFile ("Mid.quorrack")));
            fs::create_directory_symlink (pathOf (kept()), links[1]);
            fs::create_directory_symlink ("Mid.quorrack", links[0]);
            break;
    }
    const auto texts = linkTexts (links);
    auto setsBefore = namesIn (sets());

    if (road == Road::save)
    {
        main->loadSetFrom (link());
        ASSERT_EQ (main->currentSet(), link()) << main->setProblem();
        turn (0.9f);
        LogCapture log;
        main->doSave();
        EXPECT_FALSE (logged (log, "Quor Rack save failed: ")) << log.text();
    }
    else
    {
        loadVoice (0);
        main->saveSetTo (sets().getChildFile ("Other"));
        setsBefore.add ("Other.quorrack");
        setsBefore.sort (false);
        turn (0.9f);
        LogCapture log;
        main->saveSetTo (sets().getChildFile ("S"));
        EXPECT_FALSE (logged (log, "Quor Rack save failed: ")) << log.text();
    }
    ASSERT_EQ (main->currentSet(), link()) << main->setProblem();
    EXPECT_EQ (model->project.project.name, "S");

    EXPECT_EQ (linkTexts (links), texts) << "a link on the way was replaced";
    EXPECT_EQ (namesIn (sets()), setsBefore);
    EXPECT_EQ (namesIn (synced()), juce::StringArray ("S.quorrack"));
    const auto ref = track (0).voice->stateRef;
    EXPECT_TRUE (fs::is_regular_file (fs::symlink_status (pathOf (kept()) / "plugin-states" / ref)))
        << ref;
    EXPECT_EQ (projectOf (kept())["tracks"][0]["voice"]["state_ref"], ref);

    EXPECT_NEAR (playsAfterLoading (link()), 0.9f, 1e-4f) << "through the link";
    EXPECT_NEAR (playsAfterLoading (kept()), 0.9f, 1e-4f) << "from the folder kept elsewhere";
    EXPECT_EQ (linkTexts (links), texts);
}

INSTANTIATE_TEST_SUITE_P (SetActions, LinkedSetFolders,
                          ::testing::Values (LinkedCase{ Chain::fromRoot, Road::save },
                                             LinkedCase{ Chain::relative, Road::save },
                                             LinkedCase{ Chain::twoLinks, Road::save },
                                             LinkedCase{ Chain::fromRoot, Road::saveAs },
                                             LinkedCase{ Chain::twoLinks, Road::saveAs }),
                          linkedName);

// Links a save cannot follow: the folder they led to moved away (a drive not connected), a loop
// of links, a link to a file, to a folder whose name is no set's, and one whose folder lies in a
// read-only folder (a save writes the new set beside it). Each save fails whole, naming the link
// and where it leads; the link, the folder it leads to and the set on screen are as they were,
// and no folder is made anywhere.
TEST_F (LinkedSets, ASaveALinkCannotTakeFailsWholeNamingTheLinkAndItsEnd)
{
    struct Case
    {
        const char* name;
        // Makes the links (the set open through `link()` on the Save road); returns the folder
        // that must stay as it was.
        std::function<juce::File()> make;
        juce::StringArray reasons; // <link>, <kept> and <synced> stand for those paths
    };
    const auto openThroughLink = [this]
    {
        fs::create_directory_symlink (pathOf (kept()), pathOf (link()));
        main->loadSetFrom (link());
        EXPECT_EQ (main->currentSet(), link()) << main->setProblem();
    };
    const auto otherSetOpen = [this]
    {
        loadVoice (0);
        main->saveSetTo (sets().getChildFile ("Other"));
        return sets().getChildFile ("Other.quorrack");
    };
    const Case cases[] = {
        { "the folder moved away while the set was open",
          [&]
          {
              openThroughLink();
              const auto away = home.getChildFile ("unplugged").getChildFile ("S.quorrack");
              EXPECT_TRUE (away.getParentDirectory().createDirectory());
              EXPECT_TRUE (kept().moveFileTo (away));
              return away;
          },
          { "<link> is a link to <kept>, which is not there (its drive not connected, or the "
            "folder moved or renamed), so the set was not saved: nothing was written and the "
            "link is as it was. Connect the drive or put the folder back and save again, or "
            "save the set under another name." } },
        { "a loop of links",
          [&]
          {
              fs::create_directory_symlink ("Mid.quorrack", pathOf (link()));
              fs::create_directory_symlink ("S.quorrack", pathOf (sets()) / "Mid.quorrack");
              return otherSetOpen();
          },
          { "<link> is a link that leads round in a loop of links, so the set was not saved" } },
        { "a link to a file",
          [&]
          {
              const auto notes = synced().getChildFile ("Notes.txt");
              EXPECT_TRUE (testsupport::writeRaw (notes, "a file"));
              fs::create_symlink (pathOf (notes), pathOf (link()));
              return otherSetOpen();
          },
          { "<link> is a link to <synced>/Notes.txt, which is not a folder, so the set was not "
            "saved" } },
        { "a link to a folder that is no set's",
          [&]
          {
              EXPECT_TRUE (synced().getChildFile ("Music").createDirectory());
              fs::create_directory_symlink (pathOf (synced()) / "Music", pathOf (link()));
              return otherSetOpen();
          },
          { "<link> is a link to <synced>/Music, whose name does not end in .quorrack" } },
        { "the folder the link leads to lies in a read-only folder",
          [&]
          {
              openThroughLink();
              EXPECT_TRUE (setModeOf (synced(), 0555));
              return kept();
          },
          { "<synced> is read-only, so the set was not saved over (<link> is a link to <kept>, "
            "and a save writes the new set beside that folder)" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        main->doNewSet();
        saveKeptSet();
        ASSERT_TRUE (sets().createDirectory());
        const auto unchanged = c.make();
        const auto setsBefore = namesIn (sets());
        const auto syncedBefore = namesIn (synced());
        const auto linkBefore = linkTexts ({ pathOf (link()) });
        juce::StringArray reasons;
        for (const auto& reason : c.reasons)
            reasons.add (reason.replace ("<link>", link().getFullPathName())
                             .replace ("<kept>", kept().getFullPathName())
                             .replace ("<synced>", synced().getFullPathName()));
        expectSaveFails (unchanged, link(), reasons);
        EXPECT_EQ (linkTexts ({ pathOf (link()) }), linkBefore);
        EXPECT_EQ (namesIn (sets()), setsBefore) << "something was made beside the link";
        EXPECT_EQ (namesIn (synced()), syncedBefore) << "something was made where it leads";

        setModeOf (synced(), 0755);
        synced().deleteRecursively();
        sets().deleteRecursively();
        home.getChildFile ("unplugged").deleteRecursively();
    }
}

// Set S opened, then another set T put where S was opened from while S is open: the link S was
// opened through re-pointed at T, or S's own folder moved away and T's moved into its place.
// Save is refused, naming where the set was opened from and where its path leads now; T and S
// are byte-equal, the link is as it was re-pointed, and Save As keeps the work.
TEST_F (LinkedSets, SaveWritesOnlyOverTheFolderTheSetWasOpenedFrom)
{
    struct Case
    {
        const char* name;
        bool throughLink;
    };
    for (const auto& c : { Case{ "the link re-pointed at another set", true },
                           Case{ "the set's folder replaced by another set", false } })
    {
        SCOPED_TRACE (c.name);
        main->doNewSet();
        saveKeptSet();
        const auto other = synced().getChildFile ("T.quorrack");
        loadVoice (0);
        turn (0.6f);
        main->saveSetTo (other);
        ASSERT_EQ (main->currentSet(), other) << main->setProblem();
        ASSERT_TRUE (sets().createDirectory());
        const auto opened = c.throughLink ? link() : kept();
        if (c.throughLink)
            fs::create_directory_symlink (pathOf (kept()), pathOf (link()));
        main->loadSetFrom (opened);
        ASSERT_EQ (main->currentSet(), opened) << main->setProblem();

        const auto movedAway = synced().getChildFile ("S moved.quorrack");
        if (c.throughLink)
        {
            fs::remove (pathOf (link()));
            fs::create_directory_symlink (pathOf (other), pathOf (link()));
        }
        else
        {
            fs::rename (pathOf (kept()), pathOf (movedAway));
            fs::rename (pathOf (other), pathOf (kept()));
        }
        const auto now = c.throughLink ? other : kept();
        const auto first = c.throughLink ? kept() : movedAway;
        const auto linkBefore = linkTexts ({ pathOf (link()) });
        const auto nowBefore = filesUnder (now);
        const auto firstBefore = filesUnder (first);
        const auto syncedBefore = namesIn (synced());

        turn (0.9f);
        LogCapture log;
        main->doSave();
        EXPECT_TRUE (logged (log, "Quor Rack save failed: ")) << log.text();
        const auto problem = main->setProblem();
        std::cout << "[ message  ] " << problem.replace ("\n", ": ") << "\n";
        EXPECT_TRUE (problem.startsWith ("Couldn't save the set\n")) << problem;
        if (c.throughLink)
            EXPECT_TRUE (problem.contains (
                link().getFullPathName() + " now leads to " + other.getFullPathName() +
                ", not to " + kept().getFullPathName() + ", the folder the set was opened from"))
                << problem;
        else
            EXPECT_TRUE (problem.contains (kept().getFullPathName() +
                                           " is not the folder the set was opened from"))
                << problem;
        EXPECT_TRUE (problem.contains ("Save As keeps your work")) << problem;
        EXPECT_TRUE (filesUnder (now) == nowBefore) << "the other set was written over";
        EXPECT_TRUE (filesUnder (first) == firstBefore) << "the opened set changed";
        EXPECT_EQ (linkTexts ({ pathOf (link()) }), linkBefore);
        EXPECT_EQ (namesIn (synced()), syncedBefore) << "something was made beside";
        EXPECT_EQ (main->currentSet(), opened);

        const auto copy = sets().getChildFile ("S kept.quorrack");
        main->saveSetTo (copy);
        ASSERT_EQ (main->currentSet(), copy) << main->setProblem();
        EXPECT_NEAR (playsAfterLoading (copy), 0.9f, 1e-4f) << "Save As lost the work";
        EXPECT_NEAR (playsAfterLoading (now), 0.6f, 1e-4f) << "the other set plays otherwise";

        synced().deleteRecursively();
        sets().deleteRecursively();
    }
}

} // namespace
