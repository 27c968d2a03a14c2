#pragma once

// A small MessagePack decoder for the subset that NKS chunks use: nil, booleans, positive and
// negative fixint, uint 8/16/32, fixstr and str 8/16/32, fixarray and array 16, fixmap and map 16.
// Anything else (floats, 64-bit and signed integers, bin, ext, array 32, map 32, 0xC1) fails.
//
// It never throws and never trusts a length from the input: a count is never reserved beyond
// the bytes that remain, and at most kMaxMsgpackDepth arrays and maps may nest inside each other,
// so hostile input costs at most its own size in memory and a bounded stack.

#include "quor/import/MsgValue.h"

#include <cstddef>

namespace quor::import
{

// Deeper input is reported as not decodable (ok false) instead of recursing on.
inline constexpr int kMaxMsgpackDepth = 64;

// Decodes one value from the start of data; bytes after it are ignored. ok tells whether the
// value was complete and of supported types; on failure the part decoded so far is returned.
MsgValue decodeMsgpack (const unsigned char* data, size_t length, bool& ok);

} // namespace quor::import
