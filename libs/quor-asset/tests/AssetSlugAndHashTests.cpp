/*
 * Checks assetSlug against a table of vendor and product pairs, and checks contentHash, hashText
 * and fileHash against known digests, including unsigned folding of high bytes and files whose
 * sizes fall around a 4096-byte boundary.
 */
#include "quor/asset/AssetSlug.h"
#include "quor/asset/ContentHash.h"
#include "quor/testing/FileBytes.h"
#include "quor/testing/GoldenFile.h"
#include "quor/testing/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace
{
using namespace quor::asset;
using quor::testing::TemporaryFolder;
using quor::testing::writeFileBytes;

TEST (AssetSlug, PluginKeysAreLowerCaseDashedVendorAndProduct)
{
    struct Case
    {
        std::string vendor, product, key;
    };
    // Every run of anything but ASCII letters and digits, including non-ASCII and control bytes,
    // becomes one dash, and dashes at either end are dropped; letters are lowered, and an empty
    // part still leaves the double underscore.
    const Case cases[] = {
        { "Acme Audio GmbH", "Super Synth II", "acme-audio-gmbh__super-synth-ii" },
        { "  --Foo!!Bar  ", "Zeta 2.1", "foo-bar__zeta-2-1" },
        { "Caf\xc3\xa9 Sounds", "\xc3\x9cmlaut Verb", "caf-sounds__mlaut-verb" },
        { "", "Solo", "__solo" },
        { "", "", "__" },
        { "!!!", "X", "__x" },
        { "ACME", "acme", "acme__acme" },
        { "Tab\tand\nnewline",
          "a\x7f"
          "b",
          "tab-and-newline__a-b" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.vendor + " / " + c.product);
        EXPECT_EQ (assetSlug (c.vendor, c.product), c.key);
    }
}

TEST (ContentHash, FnvOneAWithTheLibrarysOwnOffsetBasis)
{
    struct Case
    {
        std::string bytes, hash;
    };
    const Case cases[] = {
        { "", "14650fb0739d0383" },
        { "abc", "e16801510db89efd" },
        { "a", "44bd8ad473cd9906" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bytes);
        EXPECT_EQ (contentHash (c.bytes), c.hash);
    }

    // Bytes are folded unsigned: 0xff must not be sign-extended.
    EXPECT_EQ (contentHash ("\xff"), hashText ((kContentHashBasis ^ 0xffull) * kContentHashPrime));
    EXPECT_EQ (hashText (0x1ull), "0000000000000001");
}

TEST (ContentHash, FileHashReadsBlocksAndMissingFilesGiveEmptyText)
{
    TemporaryFolder folder;
    // A missing file yields empty text, unlike an empty file, which yields the digest of zero
    // bytes.
    EXPECT_EQ (fileHash (folder / "missing"), "");

    writeFileBytes (folder / "empty", "");
    EXPECT_EQ (fileHash (folder / "empty"), "14650fb0739d0383");

    // Sizes just below, at and above 4096, and at twice it, must all hash as if the whole string
    // were hashed at once.
    for (const std::size_t size : { 4095u, 4096u, 4097u, 8192u })
    {
        SCOPED_TRACE (size);
        std::string bytes (size, '\0');
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<char> ((i * 131) & 0xff);
        writeFileBytes (folder / "f", bytes);
        EXPECT_EQ (fileHash (folder / "f"), contentHash (bytes));
    }
}

} // namespace
