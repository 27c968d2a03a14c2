#pragma once

// Reads one chunk of an NKS preset file: a RIFF container of form "NIKS" whose chunks are
// an id (4 ASCII bytes), a little-endian 32-bit size S, S data bytes and a pad byte when S is
// odd. "NISI" (metadata), "PLID" (plug-in identity) and "NICA" (control assignments) hold a
// 4-byte version and then one MessagePack value; "PCHK" holds a 4-byte version and the
// plug-in's raw state.
//
// Only the first chunk with the wanted id counts. Nothing here throws or writes: every reader
// reports through ok, and a missing file, a file that is not a NIKS container, a missing chunk,
// a chunk shorter than its version or running past the end of the data, and MessagePack that
// cannot be decoded all give ok false. Safe to call from any thread.

#include "quor/core/WholeFile.h"
#include "quor/import/MsgValue.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace quor::import
{

// The plug-in state chunk; version 0 and no bytes when it was not found.
struct PchkChunk
{
    uint32_t version = 0;
    std::vector<unsigned char> bytes;

    friend bool operator== (const PchkChunk&, const PchkChunk&) = default;
};

MsgValue readNisiFromBytes (const unsigned char* data, size_t length, bool& ok);
MsgValue readPlidFromBytes (const unsigned char* data, size_t length, bool& ok);
MsgValue readNicaFromBytes (const unsigned char* data, size_t length, bool& ok);
PchkChunk readPchkFromBytes (const unsigned char* data, size_t length, bool& ok);

// The file forms read the whole file into memory, then do what the byte forms do. A file that
// cannot be opened or read gives nil (or an empty chunk) with ok false.
MsgValue readNisiFromFile (const std::filesystem::path& file, bool& ok);
MsgValue readPlidFromFile (const std::filesystem::path& file, bool& ok);
MsgValue readNicaFromFile (const std::filesystem::path& file, bool& ok);
PchkChunk readPchkFromFile (const std::filesystem::path& file, bool& ok);

// The whole content of a file, for callers that read several chunks from one read.
using core::readWholeFile;

} // namespace quor::import
