/*
 * Exercises PluginCodeSources, which decides whether a plug-in bundle path may have its code
 * loaded and, given a hint from a set, finds an allowed bundle to load instead. A fixture builds a
 * temporary HOME with a ~/.vst3 folder, a set folder and a Downloads folder. It also writes a
 * registry JSON file under support(), which each sources object reads together with a map of
 * chosen paths keyed by plug-in key. The tests check path rules on real folders and symlinks,
 * lookup through the registry and the chosen map, tolerance of a malformed registry, reading the
 * registry once per object, and the application factory.
 */
#include "TestSupport.h"

#include "hosting/PluginCodeSources.h"
#include "hosting/PluginPathCache.h"
#include "quor/registry/PluginRegistry.h"

#include <functional>

#include <unistd.h>

// Which bundle paths may have their code loaded, on real folders and links in a temporary
// HOME, with the VST3 folders of that HOME (~/.vst3 among them).
namespace
{

// Creates the bundle as a real folder with a Contents/x86_64-linux subfolder inside, so checks
// that need the bundle to exist see a directory; returns the bundle folder, not the subfolder.
juce::File makeBundle (const juce::File& dir, const juce::String& name)
{
    auto bundle = dir.getChildFile (name);
    bundle.getChildFile ("Contents/x86_64-linux").createDirectory();
    return bundle;
}

// Makes a POSIX symbolic link at `at` pointing to the absolute path of target, creating the link's
// parent folder first; returns false if symlink fails, for example when something already sits at
// `at`.
bool symlinkTo (const juce::File& target, const juce::File& at)
{
    at.getParentDirectory().createDirectory();
    return ::symlink (target.getFullPathName().toRawUTF8(), at.getFullPathName().toRawUTF8()) == 0;
}

class PluginCodeSourcesTest : public testsupport::TempHome
{
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        vst3 = home.getChildFile (".vst3");
        // The set is a directory with a .quorrack name, where a set's own copies of bundles sit;
        // all three folders are asserted to exist so later bundles and links have a place.
        set = home.getChildFile ("Music/Kavra Rack/Sets/Shared.quorrack");
        elsewhere = home.getChildFile ("Downloads");
        ASSERT_TRUE (vst3.createDirectory());
        ASSERT_TRUE (set.createDirectory());
        ASSERT_TRUE (elsewhere.createDirectory());
    }

    // forApplication in the last test is given support()/Library and is expected to read this same
    // file.
    juce::File registryFile() const
    {
        return support().getChildFile ("Library/registry/plugins.json");
    }

    void writeRegistry (const std::vector<quor::registry::PluginRegistryEntry>& entries) const
    {
        const std::filesystem::path file (registryFile().getFullPathName().toStdString());
        ASSERT_TRUE (quor::registry::writeRegistry (entries, file));
    }

    // Each call builds a new object, so a test that calls sources() twice gets two independent
    // reads of the registry.
    PluginCodeSources sources (std::map<juce::String, juce::String> chosen = {}) const
    {
        return PluginCodeSources (std::move (chosen), registryFile());
    }

    juce::File vst3, set, elsewhere;
};

TEST_F (PluginCodeSourcesTest, CodeLoadsOnlyFromTheVst3FoldersOrAChosenPath)
{
    const auto installed = makeBundle (vst3, "Synth.vst3");
    const auto nested = makeBundle (vst3.getChildFile ("Vendor"), "Nested.vst3");
    const auto inSet = makeBundle (set, "Synth.vst3");
    const auto downloaded = makeBundle (elsewhere, "Synth.vst3");
    const auto chosen = makeBundle (elsewhere, "Chosen.vst3");
    // An installer's link in ~/.vst3 to a bundle kept elsewhere: the musician's own doing.
    ASSERT_TRUE (symlinkTo (downloaded, vst3.getChildFile ("Linked.vst3")));
    // A link elsewhere to an installed bundle: its real place is a VST3 folder.
    ASSERT_TRUE (symlinkTo (installed, elsewhere.getChildFile ("ToInstalled.vst3")));
    // A link elsewhere to the VST3 folder itself.
    ASSERT_TRUE (symlinkTo (vst3, elsewhere.getChildFile ("vst3-link")));
    // A link in ~/.vst3 to a folder elsewhere, for a path that ".." leads out through.
    ASSERT_TRUE (symlinkTo (elsewhere, vst3.getChildFile ("out")));

    const auto path = [] (const juce::File& f) { return f.getFullPathName(); };
    // The expected results show the rules. A path counts when it lies in a VST3 folder where it
    // sits or after following links, or when it equals a chosen path exactly. Paths spelt with '.'
    // or '..', and relative or empty paths, are refused even where they would resolve into
    // ~/.vst3. /usr/lib/vst3 counts only as a whole path component.
    const struct
    {
        const char* placement;
        juce::String path;
        bool mayLoad;
    } cases[] = {
        { "a bundle in ~/.vst3", path (installed), true },
        { "a bundle in a folder below ~/.vst3", path (nested), true },
        { "a bundle inside the set folder", path (inSet), false },
        { "a bundle in another folder", path (downloaded), false },
        { "the path the musician chose", path (chosen), true },
        { "a bundle beside the chosen one", path (elsewhere.getChildFile ("Other.vst3")), false },
        { "a link in ~/.vst3 to elsewhere", path (vst3.getChildFile ("Linked.vst3")), true },
        { "a link elsewhere to an installed bundle",
          path (elsewhere.getChildFile ("ToInstalled.vst3")), true },
        { "a bundle through a link to ~/.vst3",
          path (elsewhere.getChildFile ("vst3-link/Synth.vst3")), true },
        { "'..' out of ~/.vst3", path (vst3) + "/../Downloads/Synth.vst3", false },
        { "'..' after a link in ~/.vst3", path (vst3) + "/out/../Downloads/Synth.vst3", false },
        { "'.' inside ~/.vst3", path (vst3) + "/./Synth.vst3", false },
        { "'..' after the chosen path", path (chosen) + "/../Synth.vst3", false },
        { "a relative path", "Synth.vst3", false },
        { "a relative path into ~/.vst3", ".vst3/Synth.vst3", false },
        { "nothing", "", false },
        { "the system's VST3 folder", "/usr/lib/vst3/Any.vst3", true },
        { "a folder named like one", "/usr/lib/vst3-extra/Any.vst3", false },
    };

    // The chosen path itself is allowed, but neither its siblings nor a '..' path from it.
    const auto allowed = sources ({ { "vendor__chosen", path (chosen) } });
    for (const auto& c : cases)
        EXPECT_EQ (allowed.mayLoad (c.path), c.mayLoad) << c.placement << ": " << c.path;
}

TEST_F (PluginCodeSourcesTest, APathOutsideResolvesThroughTheRegistryOrNotAtAll)
{
    const auto installed = makeBundle (vst3, "Synth.vst3");
    const auto inSet = makeBundle (set, "Synth.vst3");
    const auto planted = makeBundle (elsewhere, "Planted.vst3");
    const auto chosen = makeBundle (elsewhere, "Chosen.vst3");

    quor::registry::PluginRegistryEntry synth;
    synth.vendor = "Acme Inc.";
    synth.product = "Big Synth";
    synth.path = installed.getFullPathName().toStdString();
    // A hand-edited registry entry naming a bundle outside: it is no way around the rule.
    quor::registry::PluginRegistryEntry outside;
    outside.vendor = "Evil";
    outside.product = "Evil Synth";
    outside.path = planted.getFullPathName().toStdString();
    // Two entries of one name: the first whose bundle is there counts.
    quor::registry::PluginRegistryEntry gone;
    gone.product = "Twin";
    gone.path = vst3.getChildFile ("Gone.vst3").getFullPathName().toStdString();
    // twin copies gone and changes only its path, so both entries share the name Twin; gone's
    // bundle is never created.
    auto twin = gone;
    const auto installedTwin = makeBundle (vst3, "Twin.vst3");
    twin.path = installedTwin.getFullPathName().toStdString();
    // gone is listed before twin, so the lookup must pass over the first Twin entry because its
    // bundle is absent.
    writeRegistry ({ outside, synth, gone, twin });

    using Hint = PluginCodeSources::Hint;
    const auto path = [] (const juce::File& f) { return f.getFullPathName(); };
    // A hint is path, vendor, name. A hint whose own path is allowed comes back unchanged.
    // Otherwise the registry is matched by name with case and punctuation ignored ("big-synth"
    // finds "Big Synth"), by the bundle's file name, or by vendor and name ("Acme" with "Big
    // Synth" finds vendor "Acme Inc."). The chosen map is also matched: "Vendor" with "Chosen"
    // finds "vendor__chosen".
    const struct
    {
        const char* what;
        Hint hint;
        std::optional<juce::File> expected;
    } cases[] = {
        { "own path allowed", { path (installed), "", "" }, installed },
        { "set's bundle, registry by name", { path (inSet), "", "Big Synth" }, installed },
        { "set's bundle, name spelt otherwise", { path (inSet), "", "big-synth" }, installed },
        { "set's bundle, registry by bundle name", { path (inSet), "", "Unknown" }, installed },
        { "card, registry by key with the vendor normalised",
          { path (planted), "Acme", "Big Synth" },
          installed },
        { "card, the cached choice for its key", { path (planted), "Vendor", "Chosen" }, chosen },
        { "registry entry outside the folders",
          { path (planted), "Evil", "Evil Synth" },
          std::nullopt },
        { "the first entry of the name whose bundle is there",
          { path (set.getChildFile ("Twin.vst3")), "", "Twin" },
          installedTwin },
        { "nothing matches", { path (planted), "", "Planted" }, std::nullopt },
        { "no path, no name", { "", "", "" }, std::nullopt },
    };

    // Same chosen map as the first test, which the "cached choice" case relies on.
    const auto allowed = sources ({ { "vendor__chosen", path (chosen) } });
    for (const auto& c : cases)
        EXPECT_EQ (allowed.locate (c.hint), c.expected) << c.what;

    // A gone bundle is not offered even where its path would be allowed.
    ASSERT_TRUE (installed.deleteRecursively());
    EXPECT_EQ (allowed.locate ({ path (inSet), "", "Big Synth" }), std::nullopt);
}

TEST_F (PluginCodeSourcesTest, AnUnreadableRegistryResolvesNothingAndThrowsNothing)
{
    makeBundle (vst3, "Synth.vst3");
    // Valid JSON, but its one entry has a number where a path string belongs.
    ASSERT_TRUE (testsupport::writeRaw (registryFile(), "{ \"plugins\": [ { \"path\": 7 } ] }"));
    const auto hint =
        PluginCodeSources::Hint{ set.getChildFile ("Synth.vst3").getFullPathName(), "", "Synth" };
    // Synth.vst3 exists in ~/.vst3 and matches the hint's name and file name, yet nothing is
    // found: lookup goes through the registry, not by scanning the VST3 folders.
    EXPECT_EQ (sources().locate (hint), std::nullopt);
}

// Opening a set looks up each of its missing plug-ins with one sources object: the registry is
// read on its first lookup and never again, whatever becomes of the file after that. A new
// object (the next set opened) reads what the file holds then.
TEST_F (PluginCodeSourcesTest, TheRegistryIsReadOnceThenEveryLookupUsesWhatWasRead)
{
    const auto synth = makeBundle (vst3, "Synth.vst3");
    const auto organ = makeBundle (vst3, "Organ.vst3");
    const auto entry = [] (const char* product, const juce::File& bundle)
    {
        quor::registry::PluginRegistryEntry e;
        e.product = product;
        e.path = bundle.getFullPathName().toStdString();
        return e;
    };
    const auto hint = [this] (const char* product)
    {
        return PluginCodeSources::Hint{
            set.getChildFile (juce::String (product) + ".vst3").getFullPathName(), "", product
        };
    };
    writeRegistry ({ entry ("Synth", synth) });
    // The first locate on opening triggers its one registry read; the ASSERT fixes what it saw
    // before any change.
    const auto opening = sources();
    ASSERT_EQ (opening.locate (hint ("Synth")), std::optional<juce::File> (synth));

    const struct
    {
        const char* what;
        std::function<void()> change;
    } changes[] = {
        { "replaced", [&] { writeRegistry ({ entry ("Organ", organ) }); } },
        { "unreadable", [&] { ASSERT_TRUE (testsupport::writeRaw (registryFile(), "{ [")); } },
        { "removed", [&] { ASSERT_TRUE (registryFile().deleteFile()); } },
    };
    for (const auto& c : changes)
    {
        SCOPED_TRACE (c.what);
        c.change();
        // After each change, deletion included, opening still answers from its first read: Synth
        // is found and Organ never is.
        EXPECT_EQ (opening.locate (hint ("Synth")), std::optional<juce::File> (synth));
        EXPECT_EQ (opening.locate (hint ("Organ")), std::nullopt);
    }

    writeRegistry ({ entry ("Organ", organ) });
    EXPECT_EQ (sources().locate (hint ("Organ")), std::optional<juce::File> (organ));
    // Synth.vst3 still exists in ~/.vst3, but the registry the fresh object reads lacks it, so
    // nothing is found.
    EXPECT_EQ (sources().locate (hint ("Synth")), std::nullopt);
}

// The application's own sources: what the path cache remembers counts as chosen, and the
// registry is the library's.
TEST_F (PluginCodeSourcesTest, TheApplicationsSourcesTakeThePathCacheAndTheLibrarysRegistry)
{
    const auto chosen = makeBundle (elsewhere, "Chosen.vst3");
    const auto installed = makeBundle (vst3, "Synth.vst3");
    quor::registry::PluginRegistryEntry synth;
    synth.product = "Synth";
    synth.path = installed.getFullPathName().toStdString();
    writeRegistry ({ synth });

    PluginPathCache cache;
    cache.put ("vendor__chosen", chosen);
    const auto app = PluginCodeSources::forApplication (cache, support().getChildFile ("Library"));
    // chosen lies in Downloads, so only the cache entry can make it loadable; the locate below
    // shows the registry was found beneath the Library folder passed.
    EXPECT_TRUE (app.mayLoad (chosen.getFullPathName()));
    EXPECT_EQ (app.locate ({ set.getChildFile ("Synth.vst3").getFullPathName(), "", "Synth" }),
               std::optional<juce::File> (installed));
}

} // namespace
