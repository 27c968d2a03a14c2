#include "quor/asset/AssetManifest.h"
#include "quor/library/BrowseIndex.h"
#include "quor/library/PluginIndex.h"
#include "quor/preset/PresetFile.h"
#include "quor/registry/PluginRegistry.h"
#include "quor/testing/FileBytes.h"
#include "quor/testing/OddFiles.h"
#include "quor/testing/TemporaryFolder.h"
#include "quor/tmpl/TemplateFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <type_traits>

// A FIFO, a device, a link to either or a folder where a library file belongs reads as that
// file missing, and never waits; a link to a regular file (kept elsewhere) reads as the file.
// Every reader of the library's files is asked: the two indexes, the registry, a preset, a
// template and the asset manifest.
namespace
{
using namespace quor::library;
namespace fs = std::filesystem;
using quor::testing::OddFile;

const fs::path fixture = fs::path (KAVRA_TEST_DATA_DIR) / "fixture";

// What a reader gave, as one comparable text: the number of items (or "read" for a reader of
// one document), or the error it raised.
template <typename Read>
std::string outcomeOf (Read&& read)
{
    try
    {
        if constexpr (std::is_arithmetic_v<decltype (read())>)
            return std::to_string (read());
        else
            return (void) read(), std::string ("read");
    }
    catch (const std::exception& error)
    {
        return std::string ("error: ") + error.what();
    }
}

struct LibraryFile
{
    const char* relative;
    fs::path source; // a good file of its kind
    std::function<std::string (const LibraryPaths&, const fs::path& file)> read;
};

std::vector<LibraryFile> libraryFiles()
{
    const auto expected = fixture.parent_path() / "fixture-expected";
    return {
        { "index/browser-index.json", expected / "browser-index.json",
          [] (const LibraryPaths& p, const fs::path&)
          { return outcomeOf ([&] { return readIndex (p).size(); }); } },
        { "index/plugin-index.json", expected / "plugin-index.json",
          [] (const LibraryPaths& p, const fs::path&)
          { return outcomeOf ([&] { return readPluginIndex (p).size(); }); } },
        { "registry/plugins.json", fixture / "library/registry/plugins.json",
          [] (const LibraryPaths&, const fs::path& f)
          { return outcomeOf ([&] { return quor::registry::readRegistry (f).size(); }); } },
        { "presets/a-warm-pad.json", fixture / "library/presets/a-warm-pad.json",
          [] (const LibraryPaths&, const fs::path& f)
          { return outcomeOf ([&] { return quor::preset::load (f); }); } },
        { "templates/tmpl-synth.json", fixture / "library/templates/tmpl-synth.json",
          [] (const LibraryPaths&, const fs::path& f)
          { return outcomeOf ([&] { return quor::tmpl::load (f); }); } },
        { "assets/manifest.json",
          {},
          [] (const LibraryPaths&, const fs::path& f)
          { return outcomeOf ([&] { return quor::asset::readManifest (f).assets.size(); }); } },
    };
}

class LibraryFilePlacement : public ::testing::Test
{
protected:
    void SetUp() override
    {
        quor::asset::AssetManifest manifest;
        manifest.assets.push_back (
            { "Acme", "Synth", "product_art", "plugins/acme__synth.png", "/art/synth.png", "" });
        ASSERT_TRUE (quor::asset::writeManifest (manifest, folder / "manifest.json"));
    }

    // A fresh library with nothing but the folders, and the file's path in it.
    fs::path freshLibraryFile (const LibraryFile& file)
    {
        fs::remove_all (root);
        fs::create_directories ((root / file.relative).parent_path());
        return root / file.relative;
    }

    quor::testing::TemporaryFolder folder;
    fs::path root = folder / "Library";
    LibraryPaths paths = LibraryPaths::under (root);
};

TEST_F (LibraryFilePlacement, WhatIsNoRegularFileReadsAsMissingAndALinkToOneIsFollowed)
{
    const quor::testing::ReadWatchdog watchdog (20);
    for (const auto& file : libraryFiles())
    {
        SCOPED_TRACE (file.relative);
        const auto at = freshLibraryFile (file);
        const auto missing = file.read (paths, at);

        for (const auto kind : quor::testing::kOddFiles)
        {
            SCOPED_TRACE (quor::testing::nameOf (kind));
            const auto placed = freshLibraryFile (file);
            if (!quor::testing::placeOddFile (kind, placed))
            {
                if (errno != EPERM)
                    ADD_FAILURE() << "could not place it: " << std::strerror (errno);
                continue;
            }
            EXPECT_EQ (file.read (paths, placed), missing);
        }

        // A file kept elsewhere, linked into the library.
        const auto linked = freshLibraryFile (file);
        const auto elsewhere = folder / "elsewhere" / linked.filename();
        fs::create_directories (elsewhere.parent_path());
        fs::copy_file (file.source.empty() ? folder / "manifest.json" : file.source, elsewhere,
                       fs::copy_options::overwrite_existing);
        fs::copy_file (elsewhere, linked);
        const auto regular = file.read (paths, linked);
        EXPECT_NE (regular, missing);
        fs::remove (linked);
        fs::create_symlink (elsewhere, linked);
        EXPECT_EQ (file.read (paths, linked), regular);
    }
}

} // namespace
