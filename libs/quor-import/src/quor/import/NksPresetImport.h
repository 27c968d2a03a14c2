#pragma once

// Turns one NKS preset file into a library preset: the descriptive metadata of its "NISI"
// chunk, the plug-in identity of its "PLID" chunk and, when it carries the plug-in's state in
// a "PCHK" chunk, a state file in the library (plugin-states/preset-<content hash>.state) that
// the preset loads from. The decoded chunks are kept under the preset's extra key "raw_source".
//
// Texts are taken from the file as they are; one that is not valid UTF-8 makes the preset's
// save throw later (the refresh run counts such a file as skipped). Safe from any thread.

#include "quor/import/MsgValue.h"
#include "quor/preset/PresetFile.h"

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace quor::import
{

// The current time in UTC as "%Y-%m-%dT%H:%M:%SZ", for example 2024-05-01T09:30:00Z.
std::string nowIso();

// nil -> null, boolean, integer -> signed integer, text -> string (bytes unchecked), array,
// map -> object.
nlohmann::json msgToJson (const MsgValue& value);

// The NISI-derived fields and the defaults of an imported preset, loading from the source file
// ("native_file") and with "raw_source" holding only "nisi".
quor::preset::PresetFile mapNisiToPreset (const MsgValue& nisi, const std::string& sourcePath,
                                          const std::string& now);

// NISI and PLID of one file, read once. ok false (and a default preset) when the file cannot
// be read or its NISI chunk is missing or does not decode; a missing or broken PLID chunk only
// leaves the plug-in identity out.
quor::preset::PresetFile importNksFile (const std::filesystem::path& file, const std::string& now,
                                        bool& ok);

// importNksFile plus the state: the PCHK bytes are written to
// libraryRoot/plugin-states/preset-<hash>.state (through a temporary file, so a reader never
// sees half a state) and the preset loads from there. ok false when that write fails: a preset
// must never point at a state file that is not there.
quor::preset::PresetFile importNksFileWithState (const std::filesystem::path& file,
                                                 const std::filesystem::path& libraryRoot,
                                                 const std::string& now, bool& ok);

// The same two steps on a file the caller has already read whole; sourcePath is the path text
// the preset records. The refresh run reads each file once and hands the bytes to both the
// preset and the template import. These leave the preset id empty: the caller names the preset
// (the forms above give it a fresh random id).
quor::preset::PresetFile importNksBytes (const unsigned char* data, size_t length,
                                         const std::string& sourcePath, const std::string& now,
                                         bool& ok);
//
// `write` stores the state file; it defaults to the library's own atomic writer, and the
// refresh run passes its batch writer (BatchWriter.h).
using StateWriter =
    std::function<bool (const std::filesystem::path& target, std::string_view bytes)>;
quor::preset::PresetFile importNksBytesWithState (const unsigned char* data, size_t length,
                                                  const std::string& sourcePath,
                                                  const std::filesystem::path& libraryRoot,
                                                  const std::string& now, bool& ok,
                                                  StateWriter write = nullptr);

} // namespace quor::import
