/*
 * Checks the NKS chunk readers, which find the NISI, PLID and NICA MessagePack chunks and the PCHK
 * state chunk in a file's bytes. Each reader returns the value and reports success through its ok
 * argument. Fixtures from NksFileBuilder and the catalogue pin down the walk: only the first chunk
 * with an id counts, odd chunks are padded, ids match exactly, and oversized or truncated chunks
 * are never found. The file forms are checked to give the same value and ok as the byte forms,
 * including for large states and unreadable paths.
 */
#include "quor/import/NksReader.h"
#include "quor/import/testing/NksFixture.h"
#include "quor/testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace quor::import;
using namespace quor::import::testing;
using namespace quor::testing;

namespace
{

MsgValue nisiOf (const Bytes& file, bool& ok)
{
    // Both helpers pass the whole buffer to the matching byte reader.
    return readNisiFromBytes (file.data(), file.size(), ok);
}

PchkChunk pchkOf (const Bytes& file, bool& ok)
{
    return readPchkFromBytes (file.data(), file.size(), ok);
}

MsgValue named (const std::string& name)
{
    return MsgValue::makeMap ({ { "name", MsgValue::makeText (name) } });
}

TEST (NksReader, ReadsEveryChunkOfAFullPreset)
{
    NksPresetSpec spec;
    const auto file = presetFile (spec);

    bool ok = false;
    // A default spec carries all four chunks, and each reader must return what the spec wrote.
    EXPECT_EQ (readNisiFromBytes (file.data(), file.size(), ok), nisiFor (spec));
    EXPECT_TRUE (ok);
    EXPECT_EQ (readPlidFromBytes (file.data(), file.size(), ok), plidFor (spec));
    EXPECT_TRUE (ok);
    EXPECT_EQ (readNicaFromBytes (file.data(), file.size(), ok), nicaFor (spec));
    EXPECT_TRUE (ok);
    EXPECT_EQ (pchkOf (file, ok), (PchkChunk{ spec.stateVersion, spec.state }));
    EXPECT_TRUE (ok);
}

TEST (NksReader, CatalogueFilesReadAsLabelled)
{
    for (const auto& list : { goodFixtures(), brokenFixtures() })
    {
        for (const auto& fixture : list)
        {
            SCOPED_TRACE (fixture.name);
            // ok starts out as the opposite of the expected result, so a reader that leaves ok
            // untouched fails the check.
            bool ok = !fixture.readable;
            nisiOf (fixture.bytes, ok);
            EXPECT_EQ (ok, fixture.readable);
        }
    }
}

TEST (NksReader, MissingChunksAreReportedPerChunk)
{
    NksPresetSpec spec;
    // The file keeps only its NISI. Each missing chunk returns an empty value with ok false, while
    // NISI still reads.
    spec.withPlid = spec.withNica = spec.withState = false;
    const auto file = presetFile (spec);

    bool ok = true;
    EXPECT_TRUE (readPlidFromBytes (file.data(), file.size(), ok).isNil());
    EXPECT_FALSE (ok);
    ok = true;
    EXPECT_TRUE (readNicaFromBytes (file.data(), file.size(), ok).isNil());
    EXPECT_FALSE (ok);
    ok = true;
    EXPECT_EQ (pchkOf (file, ok), PchkChunk());
    EXPECT_FALSE (ok);
    nisiOf (file, ok);
    EXPECT_TRUE (ok);
}

TEST (NksReader, OnlyTheFirstChunkWithTheIdCounts)
{
    // Two NISI chunks in a row: the first one is the one returned.
    const auto file = NksFileBuilder().nisi (named ("first")).nisi (named ("second")).bytes();
    bool ok = false;
    EXPECT_EQ (nisiOf (file, ok), named ("first"));
    EXPECT_TRUE (ok);

    // Also when the first one cannot be decoded: the second is not tried.
    const auto broken =
        NksFileBuilder().versionedChunk ("NISI", { 0xCA }).nisi (named ("second")).bytes();
    nisiOf (broken, ok);
    EXPECT_FALSE (ok);
}

TEST (NksReader, SkipsThePadByteAfterAnOddChunk)
{
    // The 5-byte JUNK chunk is odd, so a pad byte follows it. The PCHK payload is a 4-byte version
    // plus 3 state bytes, 7 in all, so it is odd and padded too.
    const auto file = NksFileBuilder()
                          .chunk ("JUNK", { 1, 2, 3, 4, 5 })
                          .pchk ({ 7, 7, 7 }, 9) // odd again: a pad byte after it too
                          .nisi (named ("after pads"))
                          .bytes();
    bool ok = false;
    EXPECT_EQ (pchkOf (file, ok), (PchkChunk{ 9, { 7, 7, 7 } }));
    EXPECT_TRUE (ok);
    EXPECT_EQ (nisiOf (file, ok), named ("after pads"));
    EXPECT_TRUE (ok);
}

TEST (NksReader, ChunkIdsMatchExactly)
{
    // A lower-case id is a different chunk, so no NISI is found.
    const auto file = NksFileBuilder().chunk ("nisi", { 1, 0, 0, 0, 0xC0 }).bytes();
    bool ok = true;
    nisiOf (file, ok);
    EXPECT_FALSE (ok);
}

TEST (NksReader, StateChunkOfOnlyAVersionIsAnEmptyState)
{
    bool ok = false;
    // A payload of only the version gives an empty state, not a failure.
    const auto file = NksFileBuilder().pchk ({}, 0x01020304).bytes();
    EXPECT_EQ (pchkOf (file, ok), (PchkChunk{ 0x01020304, {} }));
    EXPECT_TRUE (ok);

    // Three bytes cannot hold the four-byte version, so the chunk is refused.
    const auto tooShort = NksFileBuilder().chunk ("PCHK", { 1, 2, 3 }).bytes();
    EXPECT_EQ (pchkOf (tooShort, ok), PchkChunk());
    EXPECT_FALSE (ok);
}

TEST (NksReader, ChunkSizesNearFourGibibytesNeverWrap)
{
    // Each header claims more than the file holds; with 32-bit offsets these sums would wrap
    // to small numbers and send the walk back into the data.
    for (uint32_t claimed : { 0xFFFFFFFFu, 0xFFFFFFF8u, 0xFFFFFFF4u, 0x80000000u })
    {
        // For example, a claimed size of 0xFFFFFFFF plus even one more byte reaches 0x100000000,
        // which wraps to 0 in 32 bits. Both chunks written after it must stay unreachable.
        SCOPED_TRACE (claimed);
        const auto file = NksFileBuilder()
                              .chunkWithDeclaredSize ("JUNK", claimed, {})
                              .nisi (named ("hidden"))
                              .pchk ({ 1 })
                              .bytes();
        bool ok = true;
        nisiOf (file, ok);
        EXPECT_FALSE (ok);
        pchkOf (file, ok);
        EXPECT_FALSE (ok);
    }
}

TEST (NksReader, AWantedChunkRunningPastTheEndIsNotFound)
{
    const auto file =
        NksFileBuilder().chunkWithDeclaredSize ("PCHK", 100, { 1, 0, 0, 0, 5, 6 }).bytes();
    bool ok = true;
    EXPECT_EQ (pchkOf (file, ok), PchkChunk());
    EXPECT_FALSE (ok);
}

TEST (NksReader, AChunkEndingExactlyAtTheEndIsFound)
{
    // Odd-sized and last, without its pad byte.
    auto file = NksFileBuilder().chunkWithDeclaredSize ("PCHK", 5, { 1, 0, 0, 0, 42 }).bytes();
    bool ok = false;
    EXPECT_EQ (pchkOf (file, ok), (PchkChunk{ 1, { 42 } }));
    EXPECT_TRUE (ok);

    // A partial chunk header after the last chunk is ignored.
    file = NksFileBuilder().nisi (named ("x")).trailing ({ 'P', 'C', 'H', 'K', 9 }).bytes();
    pchkOf (file, ok);
    EXPECT_FALSE (ok);
    nisiOf (file, ok);
    EXPECT_TRUE (ok);
}

TEST (NksReader, NullOrShortDataIsNotAContainer)
{
    bool ok = true;
    // A null pointer fails even with a non-zero length.
    EXPECT_TRUE (readNisiFromBytes (nullptr, 100, ok).isNil());
    EXPECT_FALSE (ok);

    const auto file = NksFileBuilder().nisi (named ("x")).bytes();
    // Lengths 0, 12 and 19 of a valid file are all too short to be read as a container.
    for (size_t length : { size_t (0), size_t (12), size_t (19) })
    {
        SCOPED_TRACE (length);
        ok = true;
        readNisiFromBytes (file.data(), length, ok);
        EXPECT_FALSE (ok);
    }
}

// ---- The file forms --------------------------------------------------------------------------

class NksReaderFiles : public ::testing::Test
{
protected:
    TemporaryFolder folder;
};

TEST_F (NksReaderFiles, ReadTheSameAsTheByteForms)
{
    // writeFixtures puts the catalogue files on disk and returns their paths.
    const auto files = writeFixtures (folder.path() / "fixtures");
    for (const auto& file : files)
    {
        SCOPED_TRACE (file.filename().string());
        std::vector<unsigned char> bytes;
        ASSERT_TRUE (readWholeFile (file, bytes));

        bool fromFile = false;
        bool fromBytes = false;
        // Each file reader must match its byte reader in both value and ok, for readable and
        // broken fixtures alike.
        EXPECT_EQ (readNisiFromFile (file, fromFile), nisiOf (bytes, fromBytes));
        EXPECT_EQ (fromFile, fromBytes);
        EXPECT_EQ (readPlidFromFile (file, fromFile),
                   readPlidFromBytes (bytes.data(), bytes.size(), fromBytes));
        EXPECT_EQ (fromFile, fromBytes);
        EXPECT_EQ (readNicaFromFile (file, fromFile),
                   readNicaFromBytes (bytes.data(), bytes.size(), fromBytes));
        EXPECT_EQ (fromFile, fromBytes);
        EXPECT_EQ (readPchkFromFile (file, fromFile), pchkOf (bytes, fromBytes));
        EXPECT_EQ (fromFile, fromBytes);
    }
}

TEST_F (NksReaderFiles, ReadsALargeStateWhole)
{
    // Larger than one read block, and odd.
    NksPresetSpec spec;
    spec.state.resize (200'001);
    // Multiplying by 31 and keeping the low byte makes the bytes vary. For example, index 9 gives
    // 279, which is stored as 23. A misplaced read block would therefore not compare equal.
    for (size_t i = 0; i < spec.state.size(); ++i)
        spec.state[i] = static_cast<unsigned char> (i * 31);
    const auto path = folder.path() / "big.nksf";
    std::ofstream (path, std::ios::binary)
        .write (reinterpret_cast<const char*> (presetFile (spec).data()),
                static_cast<std::streamsize> (presetFile (spec).size()));

    bool ok = false;
    EXPECT_EQ (readPchkFromFile (path, ok).bytes, spec.state);
    EXPECT_TRUE (ok);
}

TEST_F (NksReaderFiles, UnreadablePathsGiveNothing)
{
    const auto missing = folder.path() / "missing.nksf";
    const auto empty = folder.path() / "empty.nksf";
    std::ofstream (empty, std::ios::binary).flush();

    // A missing file, an empty file and a folder all give an empty value with ok false.
    for (const auto& path : { missing, empty, folder.path() })
    {
        SCOPED_TRACE (path.string());
        bool ok = true;
        EXPECT_TRUE (readNisiFromFile (path, ok).isNil());
        EXPECT_FALSE (ok);
        ok = true;
        EXPECT_EQ (readPchkFromFile (path, ok), PchkChunk());
        EXPECT_FALSE (ok);
    }
}

} // namespace
