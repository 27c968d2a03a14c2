#pragma once

// How a refresh run stores its many small files: through the library's own writers, every file
// going to a temporary file beside its target that is renamed into place, so a reader sees the
// old file or the new one whole; but no file is flushed to disk on its own. The run flushes the
// library once after its import instead (flushToDisk): ten thousand presets cost one flush, not
// thirty thousand. Until then a power cut may lose files of this run, never older ones, and the
// next refresh writes them again. Safe from any thread.

#include "quor/library/LibraryPaths.h"

#include <filesystem>
#include <string_view>

namespace quor::import
{

// Writes bytes through a temporary file renamed over the target, without a flush to disk.
// False, with the target untouched and no temporary file left, when any step fails.
[[nodiscard]] bool writeFileReplacing (const std::filesystem::path& target, std::string_view bytes);

// What quor::library::addPreset does (template first, then the preset naming it; the same
// errors for ids that are not plain names, for files that cannot be written and for text that
// is not UTF-8), through writeFileReplacing.
void storePreset (const quor::library::LibraryPaths& paths, quor::preset::PresetFile preset,
                  const quor::tmpl::QuorTemplate* presetTemplate);

// Flushes the file system that holds the folder to disk. False when that fails.
bool flushToDisk (const std::filesystem::path& folder);

} // namespace quor::import
