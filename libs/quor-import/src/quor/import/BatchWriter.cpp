/*
 * Thin forwarders that send the import's writes through the core and library writers with deferred
 * durability, leaving the single flush to flushToDisk once the whole batch is written.
 */
#include "quor/import/BatchWriter.h"

#include "quor/core/AtomicFile.h"

namespace quor::import
{

bool writeFileReplacing (const std::filesystem::path& target, std::string_view bytes)
{
    return core::writeFileAtomically (target, bytes, core::Durability::Deferred);
}

void storePreset (const quor::library::LibraryPaths& paths, quor::preset::PresetFile preset,
                  const quor::tmpl::QuorTemplate* presetTemplate)
{
    quor::library::addPreset (paths, std::move (preset), presetTemplate,
                              core::Durability::Deferred);
}

bool flushToDisk (const std::filesystem::path& folder)
{
    return core::flushFileSystem (folder);
}

} // namespace quor::import
