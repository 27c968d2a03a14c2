#pragma once

#include <filesystem>
#include <string_view>

namespace quor::core
{

// A fresh path in the target's folder for a temporary file: a hidden name made from the
// target's, unique within this process and unlikely to clash across processes.
std::filesystem::path temporaryPathBeside (const std::filesystem::path& target,
                                           std::string_view suffix = {});

// Writes `bytes` to a temporary file beside `target`, flushes it to disk, and only then renames
// it over `target`, so that readers see either the old file whole or the new one whole.
// Returns false (and removes the temporary file) when any step fails; `target` is then as it
// was before the call. Creates no folder.
[[nodiscard]] bool writeFileAtomically (const std::filesystem::path& target,
                                        std::string_view bytes);

} // namespace quor::core
