#pragma once

#include <filesystem>
#include <string_view>

namespace quor::core
{

// A fresh path in the target's folder for a temporary file: a hidden name made from the
// target's, unique within this process and unlikely to clash across processes.
std::filesystem::path temporaryPathBeside (const std::filesystem::path& target,
                                           std::string_view suffix = {});

// Whether a write waits until its bytes are on disk. Deferred suits batches of many small
// files that are flushed together afterwards with flushFileSystem: until then a power cut may
// lose files of the batch, never older ones.
enum class Durability
{
    Flushed,
    Deferred
};

// Writes `bytes` to a temporary file beside `target`, flushes it to disk (unless deferred), and
// only then renames it over `target`, so that readers see either the old file whole or the new
// one whole. Returns false (and removes the temporary file) when any step fails; `target` is
// then as it was before the call. Creates no folder. Safe from any thread.
[[nodiscard]] bool writeFileAtomically (const std::filesystem::path& target, std::string_view bytes,
                                        Durability durability = Durability::Flushed);

// Flushes the file system that holds `folder` to disk. False when that fails.
bool flushFileSystem (const std::filesystem::path& folder);

} // namespace quor::core
