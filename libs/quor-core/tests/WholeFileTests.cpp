/*
 * Tests the whole-file readers and the identifier generator. Each fixture test writes its bytes
 * into a fresh temporary folder through write, then checks that both readWholeFile forms agree on
 * content and on failure: the form returning an optional string and the form filling a byte vector
 * and returning success. The identifier test draws 64 ids, checks their text form and checks that
 * none repeats.
 */
#include "quor/core/Identifier.h"
#include "quor/core/WholeFile.h"
#include "quor/testing/FileBytes.h"
#include "quor/testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
namespace fs = std::filesystem;
using namespace quor::core;

class WholeFileTest : public ::testing::Test
{
protected:
    fs::path write (const std::string& name, const std::string& bytes) const
    {
        quor::testing::writeFileBytes (folder / name, bytes);
        return folder / name;
    }

    quor::testing::TemporaryFolder folder;
};

// Bytes that a text read could mangle: zero bytes, CR LF, bytes above 127, and a length that
// is neither a whole number of read blocks nor under one.
std::string awkwardBytes (std::size_t size)
{
    std::string bytes (size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char> ((i * 131 + i / 7) & 0xff);
    return bytes;
}

TEST_F (WholeFileTest, ReadsEveryByteOfFilesOfAnySize)
{
    // The sizes are zero, one, one below 65536, 65536 itself, one above it, and a large odd size.
    for (const std::size_t size :
         { std::size_t{ 0 }, std::size_t{ 1 }, std::size_t{ 65535 }, std::size_t{ 65536 },
           std::size_t{ 65537 }, std::size_t{ 300001 } })
    {
        SCOPED_TRACE (size);
        const auto bytes = awkwardBytes (size);
        const auto file = write (std::to_string (size) + ".bin", bytes);

        EXPECT_EQ (readWholeFile (file), bytes);
        // The buffer starts non-empty, so an equal result shows that the read replaces its content
        // rather than appending to it.
        std::vector<unsigned char> buffer{ 1, 2, 3 };
        ASSERT_TRUE (readWholeFile (file, buffer));
        EXPECT_EQ (std::string (buffer.begin(), buffer.end()), bytes);
    }
}

TEST_F (WholeFileTest, FilesThatCannotBeReadGiveNothing)
{
    fs::create_directories (folder / "sub");
    // A missing file, a folder and a file under a missing folder must all fail, and in both forms.
    for (const auto& path : { folder / "missing", folder / "sub", folder / "missing" / "x" })
    {
        SCOPED_TRACE (path.string());
        EXPECT_FALSE (readWholeFile (path).has_value());
        std::vector<unsigned char> buffer;
        EXPECT_FALSE (readWholeFile (path, buffer));
    }
}

TEST (WholeFile, ReadsAFileWhoseSizeTheSystemDoesNotReport)
{
    // Files under /proc report a size of zero and still have content.
    const auto text = readWholeFile ("/proc/self/status");
    ASSERT_TRUE (text.has_value());
    EXPECT_NE (text->find ("Name:"), std::string::npos);
}

TEST (Identifiers, HaveTheRandomIdFormAndDiffer)
{
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i)
    {
        const auto id = generateIdentifier();
        SCOPED_TRACE (id);
        ASSERT_EQ (id.size(), 36u);
        for (std::size_t k = 0; k < id.size(); ++k)
        {
            if (k == 8 || k == 13 || k == 18 || k == 23)
                EXPECT_EQ (id[k], '-');
            else
                EXPECT_NE (std::string_view ("0123456789abcdef").find (id[k]),
                           std::string_view::npos);
        }
        // The version digit must be 4 and the variant digit one of 8, 9, a or b, as in the text
        // form of random UUIDs.
        EXPECT_EQ (id[14], '4');
        EXPECT_NE (std::string_view ("89ab").find (id[19]), std::string_view::npos);
        seen.insert (id);
    }
    EXPECT_EQ (seen.size(), 64u);
}

} // namespace
