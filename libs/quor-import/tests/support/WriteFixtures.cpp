// Writes the fixture catalogue (good and broken NKS files) into a folder, for shell tests:
//     quor_import_write_fixtures <folder>
// With --corpus it also writes bare MessagePack values, as seeds for the fuzzer:
//     quor_import_write_fixtures --corpus libs/quor-import/fuzz/corpus
#include "quor/import/testing/NksFixture.h"

#include <fstream>
#include <iostream>
#include <string>

namespace
{

using namespace quor::import::testing;

// Writes the bytes whole, replacing any existing file, and prints the path. Together with main's
// loop, this makes stdout list every file written.
void writeBytes (const std::filesystem::path& file, const Bytes& bytes)
{
    std::ofstream out (file, std::ios::binary | std::ios::trunc);
    out.write (reinterpret_cast<const char*> (bytes.data()),
               static_cast<std::streamsize> (bytes.size()));
    // Checked after the write, so this also catches a file that could not be opened at all.
    if (!out)
        throw std::runtime_error ("could not write " + file.string());
    std::cout << file.string() << "\n";
}

void writeMsgpackSeeds (const std::filesystem::path& folder)
{
    // A default spec is the typical preset, so the three seeds are its NISI, PLID and NICA values.
    const NksPresetSpec spec;
    writeBytes (folder / "nisi.msgpack", encodeMsgpack (nisiFor (spec)));
    writeBytes (folder / "plid.msgpack", encodeMsgpack (plidFor (spec)));
    writeBytes (folder / "nica.msgpack", encodeMsgpack (nicaFor (spec)));
    // The array header promises 14 values: twelve scalars and strings, an array 16 holding one
    // empty map 16, and a fixmap with one float entry. This lets the seed reach forms that the
    // shortest-form encoder would not pick.
    writeBytes (folder / "every-form.msgpack", MsgpackWriter()
                                                   .arrayHeader (14)
                                                   .nil()
                                                   .boolean (true)
                                                   .boolean (false)
                                                   .integer (5)
                                                   .integer (-7)
                                                   .uint8 (200)
                                                   .uint16 (60000)
                                                   .uint32 (4000000000u)
                                                   .text ("fix")
                                                   .text8 ("eight")
                                                   .text16 ("sixteen")
                                                   .text32 ("thirty-two")
                                                   .array16Header (1)
                                                   .map16Header (0)
                                                   .mapHeader (1)
                                                   .text ("k")
                                                   .float32 (1.0f)
                                                   .bytes());
}

} // namespace

int main (int argc, char** argv)
{
    // --corpus is only recognised as the first of exactly two arguments; the folder is always the
    // last argument.
    const bool corpus = argc == 3 && std::string (argv[1]) == "--corpus";
    // Any other argument count, or two arguments whose first is not --corpus, gets the usage text
    // and exit status 2.
    if (argc != 2 && !corpus)
    {
        std::cerr << "usage: " << argv[0] << " [--corpus] <folder>\n";
        return 2;
    }
    try
    {
        const std::filesystem::path folder = argv[argc - 1];
        // Catalogue files are listed first, then the seeds; both go to stdout one path per line.
        for (const auto& file : writeFixtures (folder))
            std::cout << file.string() << "\n";
        if (corpus)
            writeMsgpackSeeds (folder);
    }
    catch (const std::exception& e)
    {
        // A failed write or a fixture error ends with exit status 1; files already written are
        // left in place.
        std::cerr << e.what() << "\n";
        return 1;
    }
    return 0;
}
