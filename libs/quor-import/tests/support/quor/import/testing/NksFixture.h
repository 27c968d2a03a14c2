#pragma once

// Test input for everything that reads NKS files: a MessagePack writer that can produce every
// byte form (also those the reader must refuse), a builder for RIFF "NIKS" containers, a
// typical preset described as plain fields, and a catalogue of good and broken files that tests
// and the fuzz corpus write into temporary folders. Nothing here comes from a real NKS file.

#include "quor/import/MsgValue.h"

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace quor::import
{
// Readable test output: GoogleTest finds it by argument-dependent lookup.
void PrintTo (const MsgValue& value, std::ostream* os);
} // namespace quor::import

namespace quor::import::testing
{

using Bytes = std::vector<unsigned char>;

// Appends MessagePack to a byte buffer. The plain forms pick the shortest encoding; the
// numbered forms force one encoding so tests can reach every branch of a decoder.
class MsgpackWriter
{
public:
    MsgpackWriter& nil();
    MsgpackWriter& boolean (bool value);
    MsgpackWriter& integer (int64_t value); // fixint, uint 8/16/32, else int 64
    MsgpackWriter& uint8 (uint8_t value);
    MsgpackWriter& uint16 (uint16_t value);
    MsgpackWriter& uint32 (uint32_t value);
    MsgpackWriter& uint64 (uint64_t value);
    MsgpackWriter& int8 (int8_t value);
    MsgpackWriter& float32 (float value);
    MsgpackWriter& float64 (double value);
    MsgpackWriter& text (const std::string& value); // fixstr, str 8/16/32
    MsgpackWriter& text8 (const std::string& value);
    MsgpackWriter& text16 (const std::string& value);
    MsgpackWriter& text32 (const std::string& value);
    MsgpackWriter& bin8 (const Bytes& value);
    MsgpackWriter& arrayHeader (uint32_t count); // fixarray, array 16, array 32
    MsgpackWriter& array16Header (uint16_t count);
    MsgpackWriter& mapHeader (uint32_t count); // fixmap, map 16, map 32
    MsgpackWriter& map16Header (uint16_t count);
    MsgpackWriter& value (const MsgValue& value); // the whole tree, shortest forms
    MsgpackWriter& raw (const Bytes& bytes);

    const Bytes& bytes() const { return bytes_; }

private:
    void bigEndian_ (uint64_t value, int bytes);
    void textBody_ (const std::string& value);

    Bytes bytes_;
};

Bytes encodeMsgpack (const MsgValue& value);

// Builds a RIFF container chunk by chunk. Each chunk is written as id, little-endian size,
// data and a pad byte after odd sizes, unless a test asks for something broken.
class NksFileBuilder
{
public:
    NksFileBuilder& formType (const std::string& fourBytes); // "NIKS" unless changed
    NksFileBuilder& chunk (const std::string& id, const Bytes& data);
    // A chunk whose header claims declaredSize while only data follows (no pad byte).
    NksFileBuilder& chunkWithDeclaredSize (const std::string& id, uint32_t declaredSize,
                                           const Bytes& data);
    // A 4-byte little-endian version followed by the payload.
    NksFileBuilder& versionedChunk (const std::string& id, const Bytes& payload,
                                    uint32_t version = 1);
    NksFileBuilder& nisi (const MsgValue& metadata);
    NksFileBuilder& plid (const MsgValue& identity);
    NksFileBuilder& nica (const MsgValue& assignments);
    NksFileBuilder& pchk (const Bytes& state, uint32_t version = 1);
    NksFileBuilder& trailing (const Bytes& bytes); // raw bytes after the last chunk

    Bytes bytes() const;
    void writeTo (const std::filesystem::path& file) const; // creates the parent folders

private:
    std::string form_ = "NIKS";
    Bytes body_;
};

// One control of an NKS control page.
struct NksControl
{
    int64_t id = 0;
    std::string name;
    std::string section;
};

// A typical preset as plain fields; presetFile() turns it into a whole NKS file.
struct NksPresetSpec
{
    std::string name = "Warm Pad";
    std::string vendor = "Fixture Audio";
    std::string author = "Test Author";
    std::string comment = "A preset made by the test fixture";
    std::string deviceType = "INST";
    std::vector<std::string> bankchain{ "Fixture Synth", "Factory", "" };
    std::vector<std::vector<std::string>> types{ { "Pad", "Warm" }, { "Synth" } };
    std::vector<std::string> modes{ "Analog", "Dark" };

    bool withPlid = true;
    std::vector<int64_t> vst3Uid{ 0x12345678, 0x0ABCDEF0, 0x11111111, 0x7FFFFFFF };
    int64_t vstMagic = 0;
    std::string pluginName = "Fixture Synth";
    std::string pluginVendor = "Fixture Audio";

    bool withState = true;
    uint32_t stateVersion = 1;
    Bytes state{ 'S', 'T', 'A', 'T', 'E', 0, 1, 2 };

    bool withNica = true;
    std::vector<std::vector<NksControl>> pages{
        { { 0, "Cutoff", "Filter" }, { 1, "Resonance", "Filter" }, { 2, "Attack", "Envelope" } }
    };
};

MsgValue nisiFor (const NksPresetSpec& spec);
MsgValue plidFor (const NksPresetSpec& spec);
MsgValue nicaFor (const NksPresetSpec& spec);
Bytes presetFile (const NksPresetSpec& spec);

// A named file of the catalogue; readable tells whether its NISI chunk decodes.
struct NamedFixture
{
    std::string name;
    Bytes bytes;
    bool readable = false;
};

// Good files: a full preset, one without PLID/PCHK/NICA, odd-sized chunks, unknown chunks...
std::vector<NamedFixture> goodFixtures();
// Broken files: short, not RIFF, wrong form, chunks past the end or too short, unsupported or
// cut-short MessagePack, nesting deeper than the decoder allows.
std::vector<NamedFixture> brokenFixtures();

// Writes every fixture of both lists as <name>.nksf into folder; returns the paths in order.
std::vector<std::filesystem::path> writeFixtures (const std::filesystem::path& folder);

} // namespace quor::import::testing
