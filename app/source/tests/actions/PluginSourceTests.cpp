#include "ActionsFixture.h"

#include "quor/registry/PluginRegistry.h"

#include <cstdlib>

// Whose code a loaded set runs. The marker instrument writes the path of its shared library to
// a file as soon as the library is loaded, so the file tells whether, and from where, loading
// a set ran a bundle's code. Each case copies the bundle to a fresh place in a fresh HOME,
// saves a set whose voice names it, starts a new set and loads the saved one.
namespace
{
using namespace actionstest;
using testplugins::LogCapture;

enum class Place
{
    InsideTheSet,        // shipped inside the set folder
    AnotherFolder,       // anywhere else on disk
    Vst3Folder,          // installed in ~/.vst3
    LinkInVst3Folder,    // ~/.vst3 holds a link to a bundle kept elsewhere
    ChosenAndCached,     // picked in a chooser once: the plug-in path cache remembers it
    RegistryHasItInVst3, // elsewhere, but the registry lists the same plug-in in ~/.vst3
};

struct Case
{
    const char* name;
    Place place;
    bool loads;
};

const Case kCases[] = {
    { "InsideTheSet", Place::InsideTheSet, false },
    { "AnotherFolder", Place::AnotherFolder, false },
    { "Vst3Folder", Place::Vst3Folder, true },
    { "LinkInVst3Folder", Place::LinkInVst3Folder, true },
    { "ChosenAndCached", Place::ChosenAndCached, true },
    { "RegistryHasItInVst3", Place::RegistryHasItInVst3, true },
};

void PrintTo (const Case& c, std::ostream* out)
{
    *out << c.name;
}

const juce::String kMarkerSo = "/Contents/x86_64-linux/KavraTestMarker.so";

class MarkerTest : public ActionsTest
{
protected:
    void SetUp() override
    {
        ActionsTest::SetUp();
        marker = home.getChildFile ("loaded.txt");
        ::setenv ("KAVRA_TEST_LOAD_MARKER", marker.getFullPathName().toRawUTF8(), 1);
    }

    void TearDown() override
    {
        ::unsetenv ("KAVRA_TEST_LOAD_MARKER");
        ActionsTest::TearDown();
    }

    static juce::File install (const juce::File& bundle)
    {
        EXPECT_TRUE (juce::File (KAVRA_TEST_PLUGIN_KAVRATESTMARKER).copyDirectoryTo (bundle));
        return bundle;
    }

    // The voice of track 0 names `path`; saved, replaced by a new set; returns the set folder.
    juce::File saveSetNaming (const juce::File& path)
    {
        quor::core::Slot voice;
        voice.name = "KavraTestMarker";
        voice.targetType = quor::core::TargetType::VstInstrument;
        voice.identityFormat = "vst3";
        voice.identityPath = path.getFullPathName().toStdString();
        track (0).voice = voice;
        main->saveSetTo (home.getChildFile ("sets/Shared"));
        main->doNewSet();
        return home.getChildFile ("sets/Shared.quorrack");
    }

    void listInRegistry (const juce::File& bundle)
    {
        quor::registry::PluginRegistryEntry entry;
        entry.vendor = "Kavra Tests";
        entry.product = "KavraTestMarker";
        entry.path = bundle.getFullPathName().toStdString();
        const std::filesystem::path file (support()
                                              .getChildFile ("Library/registry/plugins.json")
                                              .getFullPathName()
                                              .toStdString());
        ASSERT_TRUE (quor::registry::writeRegistry ({ entry }, file));
    }

    // What the path cache holds after a musician picked `bundle` in a chooser, read by a new
    // main component as at the next start.
    void rememberAsChosen (const juce::File& bundle)
    {
        PluginPathCache cache;
        cache.put ("kavra-tests__kavratestmarker", bundle);
        main.reset();
        main = std::make_unique<MainComponent> (*model, nullptr, nullptr, nullptr);
    }

    // The libraries the marker plug-in reported loaded, one a line.
    juce::String loadedLibraries() const
    {
        return marker.existsAsFile() ? marker.loadFileAsString().trim() : juce::String();
    }

    juce::File marker;
};

class PluginSources
    : public MarkerTest
    , public ::testing::WithParamInterface<Case>
{
};

TEST_P (PluginSources, ASetRunsPluginCodeOnlyFromTheVst3FoldersOrAChosenPath)
{
    const auto& c = GetParam();
    const auto elsewhere = home.getChildFile ("Downloads/KavraTestMarker.vst3");
    const auto installed = home.getChildFile (".vst3/KavraTestMarker.vst3");
    const auto inSet = home.getChildFile ("sets/Shared.quorrack/KavraTestMarker.vst3");

    juce::File named = elsewhere;    // what the set names
    juce::File expected = elsewhere; // whose code runs when it loads
    switch (c.place)
    {
        case Place::InsideTheSet:
            named = inSet;
            break;
        case Place::AnotherFolder:
            install (elsewhere);
            break;
        case Place::Vst3Folder:
            named = expected = install (installed);
            break;
        case Place::LinkInVst3Folder:
            install (elsewhere);
            named = expected = installed;
            ASSERT_TRUE (installed.getParentDirectory().createDirectory());
            ASSERT_TRUE (elsewhere.createSymbolicLink (installed, false));
            break;
        case Place::ChosenAndCached:
            rememberAsChosen (install (elsewhere));
            break;
        case Place::RegistryHasItInVst3:
            install (elsewhere);
            expected = install (installed);
            listInRegistry (installed);
            break;
    }

    const auto set = saveSetNaming (named);
    if (c.place == Place::InsideTheSet)
        install (inSet);
    ASSERT_TRUE (named.isDirectory());
    ASSERT_FALSE (marker.exists()) << "nothing was loaded before the set";

    LogCapture log;
    main->loadSetFrom (set);

    EXPECT_EQ (main->currentSet(), set);
    EXPECT_EQ (model->host.hasPlugin (0, kVoice), c.loads) << log.text();
    ASSERT_TRUE (track (0).voice.has_value());
    EXPECT_EQ (track (0).voice->identityPath, named.getFullPathName().toStdString())
        << "the slot keeps what the set names";
    if (c.loads)
        EXPECT_EQ (loadedLibraries(), expected.getFullPathName() + kMarkerSo);
    else
    {
        EXPECT_EQ (loadedLibraries(), juce::String()) << "no code of the bundle ran";
        EXPECT_TRUE (log.text().contains ("plugin UNRESOLVED for track 1, voice")) << log.text();
    }
}

INSTANTIATE_TEST_SUITE_P (Placements, PluginSources, ::testing::ValuesIn (kCases),
                          [] (const auto& info) { return std::string (info.param.name); });

// A plug-in card or a preset card whose path names a bundle outside the VST3 folders (here one
// shipped beside the library) loads nothing; once the same plug-in is installed and listed in
// the registry, the same cards load the installed one.
TEST_F (MarkerTest, ACardRunsPluginCodeOnlyFromTheVst3FoldersOrTheRegistry)
{
    const auto shipped = install (support().getChildFile ("Library/shipped/KavraTestMarker.vst3"));
    quor::library::PluginCard plugin;
    plugin.vendor = "Kavra Tests";
    plugin.product = "KavraTestMarker";
    plugin.type = "instrument";
    plugin.path = shipped.getFullPathName().toStdString();
    quor::library::BrowserCard preset;
    preset.title = "Lead";
    preset.vendor = plugin.vendor;
    preset.product = plugin.product;
    preset.kind = "instrument";
    preset.loadMechanism = "quor_state";
    preset.loadRef = "plugin-states/lead.vststate";
    preset.pluginPath = plugin.path;

    main->pluginLoader().doLoadPluginCard (plugin, {});
    EXPECT_EQ (main->pluginLoader().pluginBrowserStatus(),
               "Couldn't load KavraTestMarker: its plug-in was not found. Refresh Library, or hold "
               "Alt as you load it to locate the plug-in.");
    main->pluginLoader().doLoadPreset (preset, {}, {});
    EXPECT_TRUE (main->pluginLoader().presetBrowserStatus().startsWith (
        "Couldn't load KavraTestMarker: its plug-in was not found."))
        << main->pluginLoader().presetBrowserStatus();
    testsupport::pumpPendingMessages();
    EXPECT_FALSE (model->host.hasPlugin (0, kVoice));
    EXPECT_EQ (loadedLibraries(), juce::String()) << "no code of the bundle ran";

    const auto installed = install (home.getChildFile (".vst3/KavraTestMarker.vst3"));
    listInRegistry (installed);
    main->pluginLoader().doLoadPluginCard (plugin, {});
    ASSERT_TRUE (
        testsupport::pumpMessagesUntil ([this] { return model->host.hasPlugin (0, kVoice); }));
    rack().setSelectedTrack (1);
    main->pluginLoader().doLoadPreset (preset, {}, {});
    EXPECT_TRUE (model->host.hasPlugin (1, kVoice)) << main->pluginLoader().presetBrowserStatus();
    EXPECT_EQ (loadedLibraries(), installed.getFullPathName() + kMarkerSo);
}

} // namespace
