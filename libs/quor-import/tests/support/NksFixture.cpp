/*
 * Provides the NKS test fixtures: a gtest printer for MsgValue, a msgpack encoder, a RIFF file
 * builder, builders for the NISI, PLID and NICA values of a typical preset, and named catalogues
 * of well-formed and broken files. MsgpackWriter appends msgpack bytes to its own buffer and
 * returns itself, so calls chain, and value() walks a MsgValue tree through the same methods.
 * NksFileBuilder collects chunks in a body and adds the RIFF header only in bytes(), so chunks can
 * be added in any order before that call. presetFile and the catalogues combine the two, and
 * writeFixtures puts every catalogue entry on disk.
 */
#include "quor/import/testing/NksFixture.h"

#include <cstring>
#include <fstream>
#include <iomanip>
#include <ostream>
#include <stdexcept>

namespace quor::import
{

// gtest finds this PrintTo by argument lookup in MsgValue's namespace and uses it to show values
// in failed assertions. Arrays and maps recurse, text is quoted, and map entries come in the map's
// own iteration order.
void PrintTo (const MsgValue& value, std::ostream* os)
{
    switch (value.type)
    {
        case MsgValue::kNil:
            *os << "nil";
            return;
        case MsgValue::kBoolean:
            *os << (value.boolean ? "true" : "false");
            return;
        case MsgValue::kInteger:
            *os << value.integer;
            return;
        case MsgValue::kText:
            *os << std::quoted (value.text);
            return;
        case MsgValue::kArray:
        {
            *os << "[";
            // The separator starts empty and becomes ", " after the first element, so none is
            // printed before the first element or after the last.
            const char* separator = "";
            for (const auto& element : value.array)
            {
                *os << separator;
                PrintTo (element, os);
                separator = ", ";
            }
            *os << "]";
            return;
        }
        case MsgValue::kMap:
        {
            *os << "{";
            const char* separator = "";
            for (const auto& [key, element] : value.map)
            {
                *os << separator << std::quoted (key) << ": ";
                PrintTo (element, os);
                separator = ", ";
            }
            *os << "}";
            return;
        }
        // Any type outside the six listed cases prints as its numeric type.
        default:
            *os << "<type " << value.type << ">";
    }
}

} // namespace quor::import

namespace quor::import::testing
{
namespace fs = std::filesystem;

// ---- MsgpackWriter ---------------------------------------------------------------------------

void MsgpackWriter::bigEndian_ (uint64_t value, int bytes)
{
    // Writes the low `bytes` bytes of value, most significant first, and drops any higher bits.
    // For example, 0x1234 with 2 appends 0x12 then 0x34.
    for (int i = bytes - 1; i >= 0; --i)
        bytes_.push_back (static_cast<unsigned char> (value >> (8 * i)));
}

void MsgpackWriter::textBody_ (const std::string& value)
{
    // Appends the text's raw bytes with no length, so callers must write the header first.
    bytes_.insert (bytes_.end(), value.begin(), value.end());
}

MsgpackWriter& MsgpackWriter::nil()
{
    bytes_.push_back (0xC0);
    return *this;
}

MsgpackWriter& MsgpackWriter::boolean (bool value)
{
    // In msgpack, 0xC3 is true and 0xC2 is false.
    bytes_.push_back (value ? 0xC3 : 0xC2);
    return *this;
}

MsgpackWriter& MsgpackWriter::integer (int64_t value)
{
    // Picks the shortest msgpack form: 0..127 and -32..-1 as one byte each, then uint8, uint16 or
    // uint32 for larger positive values. For example, 200 becomes 0xCC 0xC8 and -1 becomes 0xFF.
    if (value >= 0 && value <= 0x7F)
        bytes_.push_back (static_cast<unsigned char> (value));
    else if (value >= -32 && value < 0)
        bytes_.push_back (static_cast<unsigned char> (static_cast<int8_t> (value)));
    else if (value > 0 && value <= 0xFF)
        uint8 (static_cast<uint8_t> (value));
    else if (value > 0 && value <= 0xFFFF)
        uint16 (static_cast<uint16_t> (value));
    else if (value > 0 && value <= 0xFFFFFFFFLL)
        uint32 (static_cast<uint32_t> (value));
    else
    {
        // Reached for negatives below -32 and positives above 0xFFFFFFFF. The cast keeps the
        // two's-complement bits, written as eight bytes after the int64 marker.
        bytes_.push_back (0xD3);
        bigEndian_ (static_cast<uint64_t> (value), 8);
    }
    return *this;
}

// The fixed-width writers from here on always use their own width, even for small values. This
// lets fixtures hold forms that integer() would never choose; uint8(5), for example, gives 0xCC
// 0x05.
MsgpackWriter& MsgpackWriter::uint8 (uint8_t value)
{
    bytes_.push_back (0xCC);
    bigEndian_ (value, 1);
    return *this;
}

MsgpackWriter& MsgpackWriter::uint16 (uint16_t value)
{
    bytes_.push_back (0xCD);
    bigEndian_ (value, 2);
    return *this;
}

MsgpackWriter& MsgpackWriter::uint32 (uint32_t value)
{
    bytes_.push_back (0xCE);
    bigEndian_ (value, 4);
    return *this;
}

MsgpackWriter& MsgpackWriter::uint64 (uint64_t value)
{
    bytes_.push_back (0xCF);
    bigEndian_ (value, 8);
    return *this;
}

// integer() never chooses this form; int8 writes the 0xD0 marker and the byte as given.
MsgpackWriter& MsgpackWriter::int8 (int8_t value)
{
    bytes_.push_back (0xD0);
    bytes_.push_back (static_cast<unsigned char> (value));
    return *this;
}

MsgpackWriter& MsgpackWriter::float32 (float value)
{
    uint32_t bits;
    // memcpy takes the float's bit pattern as an integer, which is then written big-endian after
    // the float32 marker.
    std::memcpy (&bits, &value, sizeof bits);
    bytes_.push_back (0xCA);
    bigEndian_ (bits, 4);
    return *this;
}

MsgpackWriter& MsgpackWriter::float64 (double value)
{
    uint64_t bits;
    std::memcpy (&bits, &value, sizeof bits);
    bytes_.push_back (0xCB);
    bigEndian_ (bits, 8);
    return *this;
}

MsgpackWriter& MsgpackWriter::text (const std::string& value)
{
    // fixstr keeps lengths up to 31 inside the marker byte, so "name" becomes 0xA4 followed by its
    // four bytes. Sizes count bytes, not characters.
    if (value.size() <= 31)
    {
        bytes_.push_back (static_cast<unsigned char> (0xA0 | value.size()));
        textBody_ (value);
        return *this;
    }
    // Longer text uses the smallest of the 8, 16 or 32-bit length forms.
    if (value.size() <= 0xFF)
        return text8 (value);
    if (value.size() <= 0xFFFF)
        return text16 (value);
    return text32 (value);
}

MsgpackWriter& MsgpackWriter::text8 (const std::string& value)
{
    bytes_.push_back (0xD9);
    // Only the low byte of the size is written, so callers keep the text under 256 bytes.
    bigEndian_ (value.size(), 1);
    textBody_ (value);
    return *this;
}

MsgpackWriter& MsgpackWriter::text16 (const std::string& value)
{
    bytes_.push_back (0xDA);
    // Only the low two bytes of the size are written, so the text must stay under 65536 bytes.
    bigEndian_ (value.size(), 2);
    textBody_ (value);
    return *this;
}

MsgpackWriter& MsgpackWriter::text32 (const std::string& value)
{
    bytes_.push_back (0xDB);
    bigEndian_ (value.size(), 4);
    textBody_ (value);
    return *this;
}

MsgpackWriter& MsgpackWriter::bin8 (const Bytes& value)
{
    bytes_.push_back (0xC4);
    // As with text8, only one size byte is written, so the value must stay under 256 bytes.
    bigEndian_ (value.size(), 1);
    raw (value);
    return *this;
}

MsgpackWriter& MsgpackWriter::arrayHeader (uint32_t count)
{
    // Up to 15 elements fit inside the marker byte, then comes array16, and array32 beyond 0xFFFF.
    // The header only announces the count: callers must write that many values after it.
    if (count <= 15)
        bytes_.push_back (static_cast<unsigned char> (0x90 | count));
    else if (count <= 0xFFFF)
        array16Header (static_cast<uint16_t> (count));
    else
    {
        bytes_.push_back (0xDD);
        bigEndian_ (count, 4);
    }
    return *this;
}

MsgpackWriter& MsgpackWriter::array16Header (uint16_t count)
{
    bytes_.push_back (0xDC);
    bigEndian_ (count, 2);
    return *this;
}

MsgpackWriter& MsgpackWriter::mapHeader (uint32_t count)
{
    // Uses the same forms as arrayHeader, but the count is of key/value pairs, so twice that many
    // values must follow.
    if (count <= 15)
        bytes_.push_back (static_cast<unsigned char> (0x80 | count));
    else if (count <= 0xFFFF)
        map16Header (static_cast<uint16_t> (count));
    else
    {
        bytes_.push_back (0xDF);
        bigEndian_ (count, 4);
    }
    return *this;
}

MsgpackWriter& MsgpackWriter::map16Header (uint16_t count)
{
    bytes_.push_back (0xDE);
    bigEndian_ (count, 2);
    return *this;
}

MsgpackWriter& MsgpackWriter::value (const MsgValue& v)
{
    // Arrays write their header and then each element; maps write each key as text and then its
    // value. kNil and any unlisted type become nil.
    switch (v.type)
    {
        case MsgValue::kBoolean:
            return boolean (v.boolean);
        case MsgValue::kInteger:
            return integer (v.integer);
        case MsgValue::kText:
            return text (v.text);
        case MsgValue::kArray:
            arrayHeader (static_cast<uint32_t> (v.array.size()));
            for (const auto& element : v.array)
                value (element);
            return *this;
        case MsgValue::kMap:
            mapHeader (static_cast<uint32_t> (v.map.size()));
            for (const auto& [key, element] : v.map)
                text (key).value (element);
            return *this;
        default:
            return nil();
    }
}

// Appends bytes as they are, with no header. bin8 uses it for its body, and fixtures can use it to
// insert any bytes, valid msgpack or not.
MsgpackWriter& MsgpackWriter::raw (const Bytes& bytes)
{
    bytes_.insert (bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

Bytes encodeMsgpack (const MsgValue& value)
{
    return MsgpackWriter().value (value).bytes();
}

// ---- NksFileBuilder --------------------------------------------------------------------------

namespace
{

// RIFF sizes are little-endian, so 0x12345678 is written as 0x78 0x56 0x34 0x12.
void appendLittleEndian32 (Bytes& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back (static_cast<unsigned char> (value >> (8 * i)));
}

void appendId (Bytes& out, const std::string& id)
{
    // Every RIFF id, including the form type passed by bytes(), must be exactly four bytes, or
    // this throws.
    if (id.size() != 4)
        throw std::invalid_argument ("a RIFF id has four bytes: " + id);
    out.insert (out.end(), id.begin(), id.end());
}

} // namespace

NksFileBuilder& NksFileBuilder::formType (const std::string& fourBytes)
{
    // Stored unchecked; the length is only checked when bytes() writes it.
    form_ = fourBytes;
    return *this;
}

// The declared size counts the data only. Odd-sized data gets one uncounted zero pad byte so the
// next chunk starts on an even offset. For example, 3 data bytes take 8 + 3 + 1 bytes.
NksFileBuilder& NksFileBuilder::chunk (const std::string& id, const Bytes& data)
{
    appendId (body_, id);
    appendLittleEndian32 (body_, static_cast<uint32_t> (data.size()));
    body_.insert (body_.end(), data.begin(), data.end());
    if (data.size() % 2 != 0)
        body_.push_back (0);
    return *this;
}

// Writes any size with no padding, so the chunk can claim more or fewer bytes than actually
// follow. The broken fixtures use this for sizes that run past the file.
NksFileBuilder& NksFileBuilder::chunkWithDeclaredSize (const std::string& id, uint32_t declaredSize,
                                                       const Bytes& data)
{
    appendId (body_, id);
    appendLittleEndian32 (body_, declaredSize);
    body_.insert (body_.end(), data.begin(), data.end());
    return *this;
}

// Puts the version first as four little-endian bytes, and the whole thing goes into one padded
// chunk.
NksFileBuilder& NksFileBuilder::versionedChunk (const std::string& id, const Bytes& payload,
                                                uint32_t version)
{
    Bytes data;
    appendLittleEndian32 (data, version);
    data.insert (data.end(), payload.begin(), payload.end());
    return chunk (id, data);
}

// NISI, PLID and NICA each carry an encoded msgpack value after the version, with the version left
// at its default.
NksFileBuilder& NksFileBuilder::nisi (const MsgValue& metadata)
{
    return versionedChunk ("NISI", encodeMsgpack (metadata));
}

NksFileBuilder& NksFileBuilder::plid (const MsgValue& identity)
{
    return versionedChunk ("PLID", encodeMsgpack (identity));
}

NksFileBuilder& NksFileBuilder::nica (const MsgValue& assignments)
{
    return versionedChunk ("NICA", encodeMsgpack (assignments));
}

// PCHK carries raw state bytes, not msgpack, along with the caller's version.
NksFileBuilder& NksFileBuilder::pchk (const Bytes& state, uint32_t version)
{
    return versionedChunk ("PCHK", state, version);
}

// Appends bytes after the chunks with no chunk header; they still count in the RIFF size.
NksFileBuilder& NksFileBuilder::trailing (const Bytes& bytes)
{
    body_.insert (body_.end(), bytes.begin(), bytes.end());
    return *this;
}

Bytes NksFileBuilder::bytes() const
{
    Bytes out;
    appendId (out, "RIFF");
    // The RIFF size covers the form id plus the body, hence the 4; the RIFF id and size field
    // themselves are not counted.
    appendLittleEndian32 (out, static_cast<uint32_t> (4 + body_.size()));
    appendId (out, form_);
    out.insert (out.end(), body_.begin(), body_.end());
    return out;
}

void NksFileBuilder::writeTo (const fs::path& file) const
{
    // Creates missing folders first; a bare file name has no parent to create.
    if (file.has_parent_path())
        fs::create_directories (file.parent_path());
    const auto data = bytes();
    std::ofstream out (file, std::ios::binary | std::ios::trunc);
    out.write (reinterpret_cast<const char*> (data.data()),
               static_cast<std::streamsize> (data.size()));
    // A failed open or write leaves the stream failed, and that is reported as an exception naming
    // the file.
    if (!out)
        throw std::runtime_error ("could not write the fixture " + file.string());
}

// ---- A typical preset ------------------------------------------------------------------------

namespace
{

MsgValue textArray (const std::vector<std::string>& texts)
{
    auto array = MsgValue::makeArray();
    for (const auto& text : texts)
        array.array.push_back (MsgValue::makeText (text));
    return array;
}

} // namespace

// Each types pair becomes an inner text array. The uuid text is fixed, so every preset built here
// carries the same one.
MsgValue nisiFor (const NksPresetSpec& spec)
{
    auto types = MsgValue::makeArray();
    for (const auto& pair : spec.types)
        types.array.push_back (textArray (pair));

    return MsgValue::makeMap ({
        { "author", MsgValue::makeText (spec.author) },
        { "bankchain", textArray (spec.bankchain) },
        { "comment", MsgValue::makeText (spec.comment) },
        { "deviceType", MsgValue::makeText (spec.deviceType) },
        { "modes", textArray (spec.modes) },
        { "name", MsgValue::makeText (spec.name) },
        { "types", types },
        { "uuid", MsgValue::makeText ("00000000-0000-4000-8000-000000000000") },
        { "vendor", MsgValue::makeText (spec.vendor) },
    });
}

MsgValue plidFor (const NksPresetSpec& spec)
{
    auto plid = MsgValue::makeMap ({
        { "pluginName", MsgValue::makeText (spec.pluginName) },
        { "pluginVendor", MsgValue::makeText (spec.pluginVendor) },
    });
    // VST3.uid is added only when the spec has uid parts, and VST.magic only when the magic is
    // non-zero, so a spec can describe either, both or neither.
    if (!spec.vst3Uid.empty())
    {
        auto uid = MsgValue::makeArray();
        for (auto part : spec.vst3Uid)
            uid.array.push_back (MsgValue::makeInteger (part));
        plid.map["VST3.uid"] = uid;
    }
    if (spec.vstMagic != 0)
        plid.map["VST.magic"] = MsgValue::makeInteger (spec.vstMagic);
    return plid;
}

MsgValue nicaFor (const NksPresetSpec& spec)
{
    auto pages = MsgValue::makeArray();
    for (const auto& page : spec.pages)
    {
        auto controls = MsgValue::makeArray();
        for (const auto& control : page)
        {
            // autoname and vflag are always false; section is added below only when non-empty.
            auto entry = MsgValue::makeMap ({
                { "autoname", MsgValue::makeBoolean (false) },
                { "id", MsgValue::makeInteger (control.id) },
                { "name", MsgValue::makeText (control.name) },
                { "vflag", MsgValue::makeBoolean (false) },
            });
            if (!control.section.empty())
                entry.map["section"] = MsgValue::makeText (control.section);
            controls.array.push_back (entry);
        }
        pages.array.push_back (controls);
    }
    // The pages sit under ni8, the same key the mapping tests use.
    return MsgValue::makeMap ({ { "ni8", pages } });
}

Bytes presetFile (const NksPresetSpec& spec)
{
    // NISI is always written; NICA, PLID and PCHK follow in that order, each only when its flag is
    // set.
    NksFileBuilder file;
    file.nisi (nisiFor (spec));
    if (spec.withNica)
        file.nica (nicaFor (spec));
    if (spec.withPlid)
        file.plid (plidFor (spec));
    if (spec.withState)
        file.pchk (spec.state, spec.stateVersion);
    return file.bytes();
}

// ---- The catalogue ---------------------------------------------------------------------------

namespace
{

// Nests depth one-element arrays inside each other with a nil at the centre, so depth 1000 gives
// 1000 headers and then one nil byte.
Bytes nestedArrays (int depth)
{
    MsgpackWriter writer;
    for (int i = 0; i < depth; ++i)
        writer.arrayHeader (1);
    writer.nil();
    return writer.bytes();
}

Bytes versioned (const Bytes& payload)
{
    // The version 1 is written in the same little-endian layout versionedChunk uses, for chunks
    // built with chunkWithDeclaredSize.
    Bytes data{ 1, 0, 0, 0 };
    data.insert (data.end(), payload.begin(), payload.end());
    return data;
}

} // namespace

std::vector<NamedFixture> goodFixtures()
{
    NksPresetSpec full;
    NksPresetSpec bare;
    // full keeps every default of the spec, while bare turns off PLID, state and NICA, leaving
    // only metadata.
    bare.withPlid = bare.withState = bare.withNica = false;
    NksPresetSpec fx;
    fx.name = "Odd Delay";
    fx.deviceType = "FX";
    // Clearing the VST3 uid and setting a non-zero magic makes plidFor write only VST.magic.
    fx.vst3Uid.clear();
    fx.vstMagic = 0x4D794678;
    fx.state = { 1, 2, 3 }; // odd size: a pad byte follows

    // Encoded once and reused by the hand-built fixture below.
    const auto nisi = encodeMsgpack (nisiFor (full));
    // unknown-chunks-first puts two other chunks before NISI, one of them with an id one byte away
    // from NISI. forced-wide-forms writes a three-pair map with a 16-bit header, 8, 16 and 32-bit
    // text forms, the largest 32-bit unsigned value, and an array16 holding uint8 200 and -1.
    return {
        { "full-preset", presetFile (full), true },
        { "metadata-only", presetFile (bare), true },
        { "vst2-effect-odd-state", presetFile (fx), true },
        { "unknown-chunks-first",
          NksFileBuilder()
              .chunk ("JUNK", { 9, 9, 9 })
              .chunk ("NISX", { 0, 0, 0, 0 })
              .versionedChunk ("NISI", nisi)
              .bytes(),
          true },
        { "forced-wide-forms",
          NksFileBuilder()
              .versionedChunk ("NISI", MsgpackWriter()
                                           .map16Header (3)
                                           .text8 ("name")
                                           .text32 ("Wide Forms")
                                           .text16 ("count")
                                           .uint32 (4294967295u)
                                           .text ("list")
                                           .array16Header (2)
                                           .uint8 (200)
                                           .integer (-1)
                                           .bytes())
              .bytes(),
          true },
    };
}

std::vector<NamedFixture> brokenFixtures()
{
    const auto nisi = encodeMsgpack (nisiFor (NksPresetSpec()));
    // Most broken files are copies of this good file, which holds only NISI, damaged in one place.
    const auto good = NksFileBuilder().versionedChunk ("NISI", nisi).bytes();

    auto riffNotNiks = good;
    // Bytes 8 to 11 hold the form type, after the RIFF id and size, so only the form changes.
    std::memcpy (riffNotNiks.data() + 8, "WAVE", 4);
    auto noRiff = good;
    std::memcpy (noRiff.data(), "RIFX", 4);
    // Half the file leaves the NISI chunk running past the end. 19 bytes stop one byte short of
    // the first full chunk header, since 12 + 8 = 20.
    Bytes cutShort (good.begin(), good.begin() + static_cast<long> (good.size() / 2));
    Bytes nineteen (good.begin(), good.begin() + 19);

    // The chunk-level cases are a NISI shorter than its 4-byte version, one holding only the
    // version, a NISI size past the file, and an earlier chunk claiming nearly 4 GiB. The msgpack
    // cases put a float, binary data, text cut short, a huge array count and arrays nested 1000
    // deep inside well-formed chunks.
    return {
        { "empty", {}, false },
        { "nineteen-bytes", nineteen, false },
        { "not-riff", noRiff, false },
        { "riff-but-not-niks", riffNotNiks, false },
        { "cut-in-half", cutShort, false },
        { "no-nisi", NksFileBuilder().plid (plidFor (NksPresetSpec())).bytes(), false },
        { "nisi-shorter-than-version", NksFileBuilder().chunk ("NISI", { 1, 0, 0 }).bytes(),
          false },
        { "nisi-only-version", NksFileBuilder().chunk ("NISI", { 1, 0, 0, 0 }).bytes(), false },
        { "nisi-past-end",
          NksFileBuilder().chunkWithDeclaredSize ("NISI", 0xFFFFFFF0u, versioned (nisi)).bytes(),
          false },
        { "chunk-before-claims-4gib",
          NksFileBuilder()
              .chunkWithDeclaredSize ("JUNK", 0xFFFFFFFFu, { 0 })
              .versionedChunk ("NISI", nisi)
              .bytes(),
          false },
        { "nisi-float",
          NksFileBuilder()
              .versionedChunk ("NISI",
                               MsgpackWriter().mapHeader (1).text ("gain").float32 (0.5f).bytes())
              .bytes(),
          false },
        { "nisi-binary",
          NksFileBuilder()
              .versionedChunk ("NISI",
                               MsgpackWriter().mapHeader (1).text ("blob").bin8 ({ 1 }).bytes())
              .bytes(),
          false },
        { "nisi-text-cut-short",
          NksFileBuilder()
              .versionedChunk (
                  "NISI", { 0x81, 0xA4, 'n', 'a', 'm', 'e', 0xDB, 0x7F, 0xFF, 0xFF, 0xFF, 'x' })
              .bytes(),
          false },
        { "nisi-huge-array-count",
          NksFileBuilder().versionedChunk ("NISI", { 0xDC, 0xFF, 0xFF, 0xC0 }).bytes(), false },
        { "nisi-too-deep", NksFileBuilder().versionedChunk ("NISI", nestedArrays (1000)).bytes(),
          false },
    };
}

// Writes the good fixtures, then the broken ones, as name.nksf in folder, creating the folder if
// needed. Returns the paths in that order; a failed write throws, naming the file.
std::vector<fs::path> writeFixtures (const fs::path& folder)
{
    std::vector<fs::path> written;
    for (const auto& list : { goodFixtures(), brokenFixtures() })
    {
        for (const auto& fixture : list)
        {
            const auto file = folder / (fixture.name + ".nksf");
            fs::create_directories (folder);
            std::ofstream out (file, std::ios::binary | std::ios::trunc);
            out.write (reinterpret_cast<const char*> (fixture.bytes.data()),
                       static_cast<std::streamsize> (fixture.bytes.size()));
            if (!out)
                throw std::runtime_error ("could not write the fixture " + file.string());
            written.push_back (file);
        }
    }
    return written;
}

} // namespace quor::import::testing
