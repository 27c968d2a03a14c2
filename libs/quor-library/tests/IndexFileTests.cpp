/*
 * Writes browse and plug-in indexes into a fresh temporary library and reads them back. Further
 * tests check what reading makes of absent members and files, wrong types, references that leave
 * the library and files over their size limits. The last test checks that a failed write is
 * reported and leaves the earlier file in place.
 */
#include "quor/core/WholeFile.h"
#include "quor/library/BrowseIndex.h"
#include "quor/library/PluginIndex.h"
#include "quor/preset/SafeNames.h"
#include "quor/registry/PluginRegistry.h"
#include "quor/testing/FileBytes.h"
#include "quor/testing/GoldenFile.h"
#include "quor/testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

namespace
{
using namespace quor::library;
namespace fs = std::filesystem;
using quor::testing::readFileBytes;
using quor::testing::TemporaryFolder;
using quor::testing::writeFileBytes;

class IndexFiles : public ::testing::Test
{
protected:
    // folder and paths are declared first, so they are built before this body creates the index
    // folder that the writes below need.
    IndexFiles() { fs::create_directories (paths.index); }

    TemporaryFolder folder;
    LibraryPaths paths = LibraryPaths::under (folder.path());
};

// Every field is set away from its default, including a negative macro index and an empty label,
// so a field dropped or defaulted on the round trip shows up.
BrowserCard fullCard()
{
    BrowserCard c;
    c.presetId = "p";
    c.title = "T\xc3\xa9";
    c.subtitle = "V \xc2\xb7 P";
    c.imageRef = "assets/plugins/v__p.png";
    c.category = "Pad";
    c.character = "dark";
    c.vendor = "V";
    c.product = "P";
    c.favorite = true;
    c.kind = "fx";
    c.bank = "b";
    c.pack = "k";
    c.author = "a";
    c.loadMechanism = "quor_state";
    c.loadRef = "plugin-states/preset-1.state";
    c.sourceDependent = true;
    c.pluginPath = "/x.vst3";
    c.pluginFormat = "vst3";
    c.pluginUniqueId = "U";
    c.macros = { { 3, "Cutoff" }, { -1, "" } };
    return c;
}

TEST_F (IndexFiles, CardsReadBackEqual)
{
    // The default-constructed second card checks that defaults round-trip as well.
    ASSERT_TRUE (writeIndex ({ fullCard(), BrowserCard{} }, paths));
    EXPECT_EQ (readIndex (paths), (std::vector<BrowserCard>{ fullCard(), BrowserCard{} }));

    PluginCard plugin{ "v__p", "V",       "P",    "fx", "assets/plugins/v__p.png", 4, { "A", "B" },
                       "both", "/x.vst3", "vst3", "U" };
    ASSERT_TRUE (writePluginIndex ({ plugin }, paths));
    EXPECT_EQ (readPluginIndex (paths), std::vector<PluginCard>{ plugin });
}

TEST_F (IndexFiles, MissingMembersTakeTheirDefaults)
{
    writeFileBytes (paths.index / "browser-index.json", R"({"cards":[{"presetId":"p"}]})");
    const auto cards = readIndex (paths);
    ASSERT_EQ (cards.size(), 1u);
    EXPECT_FALSE (cards[0].favorite);
    EXPECT_TRUE (cards[0].macros.empty());

    writeFileBytes (paths.index / "plugin-index.json", R"({"plugins":[{"pluginId":"k"}]})");
    const auto plugins = readPluginIndex (paths);
    ASSERT_EQ (plugins.size(), 1u);
    EXPECT_EQ (plugins[0].type, "instrument");
    EXPECT_EQ (plugins[0].source, "nks");
    EXPECT_EQ (plugins[0].presetCount, 0);
    EXPECT_TRUE (plugins[0].categories.empty());

    // A document without a cards or plugins member reads as empty, whatever its schema_version.
    writeFileBytes (paths.index / "browser-index.json", R"({"schema_version":99})");
    writeFileBytes (paths.index / "plugin-index.json", "{}");
    EXPECT_TRUE (readIndex (paths).empty());
    EXPECT_TRUE (readPluginIndex (paths).empty());
    // With the folder gone, both readers give empty lists instead of throwing.
    fs::remove_all (paths.index);
    EXPECT_TRUE (readIndex (paths).empty());
    EXPECT_TRUE (readPluginIndex (paths).empty());
}

TEST_F (IndexFiles, ReferencesThatLeaveTheLibraryReadAsEmpty)
{
    struct Case
    {
        const char* mechanism;
        const char* ref;
        bool kept;
    };
    // A state reference is kept only when it stays inside the library; a native file keeps even an
    // absolute path.
    const Case cases[] = {
        { "quor_state", "plugin-states/a.state", true },
        { "quor_state", "/etc/passwd", false },
        { "quor_state", "../../secret.state", false },
        { "quor_state", "plugin-states/../../../x", false },
        { "native_file", "/nks/Pad.nksf", true }, // a source file's own path, never resolved
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.ref);
        BrowserCard card;
        card.loadMechanism = c.mechanism;
        card.loadRef = c.ref;
        card.imageRef = c.ref;
        ASSERT_TRUE (writeIndex ({ card }, paths));
        const auto read = readIndex (paths).at (0);
        EXPECT_EQ (read.loadRef, c.kept ? c.ref : "");
        // The image reference follows isSafeRelativePath, whatever the load mechanism.
        EXPECT_EQ (read.imageRef, quor::preset::isSafeRelativePath (c.ref) ? c.ref : "");

        PluginCard plugin;
        plugin.imageRef = c.ref;
        ASSERT_TRUE (writePluginIndex ({ plugin }, paths));
        // The plug-in card's image reference goes through the same rule as the browse card's.
        EXPECT_EQ (readPluginIndex (paths).at (0).imageRef, read.imageRef);
    }
}

TEST_F (IndexFiles, WrongTypesAndBadJsonRaise)
{
    // Each damage raises its own nlohmann::json exception class: type_error, out_of_range or
    // parse_error.
    writeFileBytes (paths.index / "browser-index.json", R"({"cards":[{"favorite":"yes"}]})");
    EXPECT_THROW (readIndex (paths), nlohmann::json::type_error);
    writeFileBytes (paths.index / "browser-index.json",
                    R"({"cards":[{"macros":[{"paramIndex":4294967296}]}]})");
    EXPECT_THROW (readIndex (paths), nlohmann::json::out_of_range);
    writeFileBytes (paths.index / "plugin-index.json", "[1");
    EXPECT_THROW (readPluginIndex (paths), nlohmann::json::parse_error);
}

// The files the application reads whole, each larger than its limit: sparse files, which take
// no disk space but would take their whole size in memory if read. Each is refused by its size
// before a byte is read (read, the zeros would fail as JSON instead), a 2 GB browse index too.
TEST_F (IndexFiles, AFileOverItsLimitIsRefusedBeforeItIsRead)
{
    const auto registry = paths.registry / "plugins.json";
    // Only the index folder exists from the fixture, so the registry folder is created here.
    fs::create_directories (paths.registry);
    struct Case
    {
        fs::path file;
        std::uint64_t size;
        const char* limitText;
        std::function<void()> read;
    };
    // The 2 GB case is far above the 1024 MB limit; each of the others is one byte over its own
    // limit.
    const Case cases[] = {
        { paths.index / "browser-index.json", std::uint64_t{ 2 } << 30, "1024 MB",
          [this] { readIndex (paths); } },
        { paths.index / "browser-index.json", kMaxBrowseIndexBytes + 1, "1024 MB",
          [this] { readIndex (paths); } },
        { paths.index / "plugin-index.json", kMaxPluginIndexBytes + 1, "64 MB",
          [this] { readPluginIndex (paths); } },
        { registry, quor::registry::kMaxRegistryBytes + 1, "64 MB",
          [&registry] { quor::registry::readRegistry (registry); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.string() + " of " + std::to_string (c.size) + " bytes");
        // An empty file is created and then grown without writing, which makes it sparse.
        std::ofstream (c.file).close();
        fs::resize_file (c.file, c.size);
        try
        {
            c.read();
            // Reaching here means the reader returned instead of refusing the file.
            ADD_FAILURE() << "it was read";
        }
        catch (const quor::core::FileTooLarge& e)
        {
            EXPECT_EQ (std::string (e.what()), c.file.string() + " is larger than " + c.limitText);
        }
        // Removed so the next case starts without the file; the browse index path is used twice.
        fs::remove (c.file);
    }
}

TEST_F (IndexFiles, FailedWritesAreReportedAndKeepTheOldIndex)
{
    ASSERT_TRUE (writeIndex ({ fullCard() }, paths));
    ASSERT_TRUE (writePluginIndex ({}, paths));
    const auto cardsBefore = readFileBytes (paths.index / "browser-index.json");

    auto bad = fullCard();
    bad.title = "\xed\xa0\x80"; // an encoded surrogate is not valid UTF-8
    // The throwing write must leave the bytes written earlier in place.
    EXPECT_THROW ((void) writeIndex ({ bad }, paths), nlohmann::json::type_error);
    EXPECT_EQ (readFileBytes (paths.index / "browser-index.json"), cardsBefore);

    fs::remove_all (paths.index);
    // With the index folder removed, both writes report failure and do not create it.
    EXPECT_FALSE (writeIndex ({ fullCard() }, paths));
    EXPECT_FALSE (writePluginIndex ({}, paths));
    EXPECT_FALSE (fs::exists (paths.index));
}

} // namespace
