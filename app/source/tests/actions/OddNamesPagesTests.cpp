// A set and a library whose names hold ESC, BEL, a line break, U+202E, 300 characters and (where
// the file can hold them: a folder's name) bytes that are not UTF-8, shown in the real main
// component: every page shows every name made safe and cut within its room. With
// KAVRA_SCREENSHOT_DIR set, the perform and edit pages, both browsers and the set panel are
// written there as "odd-names-<page>.png".

#include "OddNames.h"
#include "SetActionsFixture.h"
#include "browser/BrowserTestSupport.h"

#include "hosting/SupportFolders.h"
#include "kavra/rack/host/ShownText.h"
#include "quor/ui/AppLookAndFeel.h"
#include "quor/ui/Theme.h"
#include "ui/browser/PresetRow.h"

#include <nlohmann/json.hpp>

#include <sys/stat.h>

namespace
{
using namespace actionstest;

void writePage (juce::Component& page, const juce::String& name)
{
    writeScreenshotImage (page.createComponentSnapshot (page.getLocalBounds(), true, 1.0f),
                          "odd-names-" + name);
}

class OddNamesPages : public SetActions
{
protected:
    void SetUp() override
    {
        SetActions::SetUp();
        juce::LookAndFeel::setDefaultLookAndFeel (&look);
        main->setSize (1280, 800);
        main->addToDesktop (0);
        main->setVisible (true);
    }

    void TearDown() override
    {
        SetActions::TearDown();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    // A set with odd names on track 1's voice, preset and three effects, and on the voices of
    // tracks 2 to 5, saved in a folder with an odd name; loaded.
    void loadOddSet()
    {
        const auto vst3 = home.getChildFile (".vst3");
        ASSERT_TRUE (vst3.createDirectory());
        ASSERT_TRUE (testsupport::writeRaw (vst3.getChildFile ("Broken.vst3"), "not a plug-in"));
        const auto saved = savedPlainSet ("Plain");
        ASSERT_EQ (main->currentSet(), saved);

        auto document = nlohmann::json::parse (
            saved.getChildFile ("project.json").loadFileAsString().toStdString());
        auto& tracks = document["tracks"];
        auto voice = tracks[0]["voice"];
        voice["identity"]["path"] =
            vst3.getChildFile ("Broken.vst3").getFullPathName().toStdString();
        voice["name"] = oddnames::kControls;
        voice["preset_name"] = oddnames::kOverride;
        tracks[0]["voice"] = voice;
        const std::string others[] = { oddnames::longName(), oddnames::kOverride,
                                       oddnames::longName().substr (0, 40) + oddnames::kControls,
                                       "Plain Pad" };
        for (int t = 1; t <= 4; ++t)
        {
            voice["name"] = others[t - 1];
            tracks[t]["voice"] = voice;
        }
        auto effect = tracks[0]["fx"][0];
        effect["identity"]["path"] = "/nowhere/Gone.vst3";
        tracks[0]["fx"] = nlohmann::json::array();
        for (const auto& name : { oddnames::longName(), oddnames::kOverride, oddnames::kControls })
        {
            effect["name"] = name;
            tracks[0]["fx"].push_back (effect);
        }
        ASSERT_TRUE (
            testsupport::writeRaw (saved.getChildFile ("project.json"), document.dump (2)));
        set = sets().getChildFile (juce::String::fromUTF8 (
            (oddnames::kControls + oddnames::kOverride + " set.quorrack").c_str()));
        ASSERT_TRUE (saved.moveFileTo (set));
        main->loadSetFrom (set);
        if (auto* alert = main->setProblemAlert())
            alert->setVisible (false);
        main->setMode (quor::ui::Mode::Perform);
        main->refresh();
    }

    // A library whose preset cards and plug-in cards carry odd metadata (JSON: UTF-8 only).
    juce::File writeOddLibrary()
    {
        std::vector<quor::library::BrowserCard> presets;
        std::vector<quor::library::PluginCard> plugins;
        for (const auto& odd : oddnames::all())
        {
            if (odd.name == oddnames::kNotUtf8)
                continue;
            auto card = browsertest::presetCard (odd.name, "instrument", odd.name, odd.name);
            card.category = odd.name;
            card.character = odd.name;
            card.bank = odd.name;
            card.author = odd.name;
            presets.push_back (card);
            plugins.push_back (browsertest::pluginCard (odd.name, odd.name, "instrument", 3));
        }
        presets.push_back (browsertest::presetCard ("Plain", "instrument", "Acme", "Synth"));
        plugins.push_back (browsertest::pluginCard ("Acme", "Synth", "instrument", 1));
        const auto library = home.getChildFile ("OddLibrary");
        browsertest::writeLibrary (library, presets, plugins);
        return library;
    }

    quor::ui::AppLookAndFeel look;
    juce::File set;
};

TEST_F (OddNamesPages, EveryPageShowsEveryNameEscapedAndCutScreenshot)
{
    loadOddSet();
    auto& perform = main->performPage();

    // The perform page: the cards and the chain's chips.
    const std::string cardNames[] = { oddnames::kControls, oddnames::longName(),
                                      oddnames::kOverride,
                                      oddnames::longName().substr (0, 40) + oddnames::kControls };
    for (int t = 0; t < 4; ++t)
    {
        SCOPED_TRACE (t);
        const auto& card = perform.getCard (t);
        const auto font = quor::ui::theme::medium (14.0f);
        oddnames::expectShownSafely (card.shownName(), cardNames[t], {}, &font,
                                     (float) card.getWidth() - 24);
    }
    EXPECT_EQ (perform.getCard (0).shownPreset(), "plug-in not loaded");
    const auto& chain = perform.getChain();
    ASSERT_EQ (chain.getNumBlocks(), 6);
    const std::string chipNames[] = { oddnames::kControls, oddnames::longName(),
                                      oddnames::kOverride, oddnames::kControls };
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE (i);
        auto& block = *chain.getBlock (i);
        oddnames::expectButtonShownSafely (block, chipNames[i], look);
        EXPECT_GT (block.getWidth(), quor::ui::ChainView::kMinFlowWidth)
            << "no chip is squeezed to the least width";
    }
    writePage (*main, "perform");
    main->setMode (quor::ui::Mode::Edit);
    writePage (*main, "edit");

    // Both browsers on the odd library.
    const auto library = writeOddLibrary();
    main->presetPage().openLibrary (library);
    main->pluginPage().openLibrary (library);
    main->setMode (quor::ui::Mode::Browse);
    auto& presets = main->presetPage();
    ASSERT_GE (presets.getAllCards().size(), 4u);
    for (size_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE (i);
        const auto& card = presets.getAllCards()[i];
        const auto width = presets.getList().getVisibleRowWidth();
        const auto lines = quor::ui::shownPresetRowLines (card, width, 84);
        oddnames::expectShownSafely (lines[0], card.title);
        oddnames::expectShownSafely (lines[1], quor::ui::presetRowSecondLine (card));
        oddnames::expectShownSafely (lines[2], quor::ui::presetRowThirdLine (card));
    }
    if (presets.onShowPlugins) // the presets tab shows first; the plug-ins tab after it
    {
        main->pluginPage().onShowPresets();
        writePage (*main, "presets");
        presets.onShowPlugins();
        writePage (*main, "plugins");
    }

    // The set panel lists folders with odd names, one of them not UTF-8.
    const auto setsDir = quor::app::userSetsDir();
    ASSERT_TRUE (setsDir.createDirectory());
    for (const auto& odd : oddnames::all())
    {
        const auto path =
            setsDir.getFullPathName().toStdString() + "/" + odd.name.substr (0, 240) + ".quorrack";
        ASSERT_EQ (::mkdir (path.c_str(), 0755), 0) << path;
    }
    main->setMode (quor::ui::Mode::Perform);
    main->showSetPanel();
    auto& panel = main->setPanelComponent();
    ASSERT_EQ (panel.getNumRows(), (int) oddnames::all().size());
    bool listsTheBrokenName = false;
    for (int row = 0; row < panel.getNumRows(); ++row)
    {
        const auto& name = panel.getSavedSets()[(size_t) row].name;
        listsTheBrokenName = listsTheBrokenName || name == oddnames::kNotUtf8;
        oddnames::expectShownSafely (panel.shownName (row, panel.list().getVisibleRowWidth()),
                                     name);
    }
    EXPECT_TRUE (listsTheBrokenName) << "the name without \".quorrack\", cut off its bytes";
    writePage (*main, "set-panel");
}
} // namespace
