#include "quor/import/BatchWriter.h"

#include "quor/preset/LibraryText.h"
#include "quor/preset/SafeNames.h"

#include <cstdio>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace quor::import
{
namespace fs = std::filesystem;

namespace
{
bool writeAll (const fs::path& file, std::string_view bytes)
{
    std::FILE* f = std::fopen (file.c_str(), "wb");
    if (f == nullptr)
        return false;
    const bool written = std::fwrite (bytes.data(), 1, bytes.size(), f) == bytes.size();
    const bool closed = std::fclose (f) == 0;
    return written && closed;
}

template <typename File>
std::string libraryTextOf (const nlohmann::json& definition, const File& file)
{
    auto j = definition;
    for (const auto& [key, value] : file.extras)
        j[key] = value;
    return quor::preset::toLibraryText (j);
}
} // namespace

bool writeFileReplacing (const fs::path& target, std::string_view bytes)
{
    const auto temporary = quor::preset::temporaryPathBeside (target);
    std::error_code error;
    if (writeAll (temporary, bytes))
    {
        fs::rename (temporary, target, error);
        if (!error)
            return true;
    }
    fs::remove (temporary, error);
    return false;
}

void storePreset (const quor::library::LibraryPaths& paths, quor::preset::PresetFile preset,
                  const quor::tmpl::QuorTemplate* presetTemplate)
{
    const auto presetPath = paths.presets / (preset.definition.presetId + ".json");
    if (!quor::preset::isPlainName (preset.definition.presetId))
        throw std::runtime_error ("cannot write preset " + presetPath.string() +
                                  ": the preset id is not a plain file name");

    if (presetTemplate != nullptr)
    {
        const auto& id = presetTemplate->templateId;
        const auto templatePath = paths.templates / (id + ".json");
        if (!quor::preset::isPlainName (id))
            throw std::runtime_error ("cannot write template " + templatePath.string() +
                                      ": the template id is not a plain file name");

        const quor::tmpl::TemplateFile file{ *presetTemplate, {} };
        if (!writeFileReplacing (
                templatePath, libraryTextOf (quor::tmpl::detail::toJson (file.definition), file)))
            throw std::runtime_error ("cannot write template " + templatePath.string());
        preset.definition.templateRef = id;
    }

    if (!writeFileReplacing (
            presetPath, libraryTextOf (quor::preset::detail::toJson (preset.definition), preset)))
        throw std::runtime_error ("cannot write preset " + presetPath.string());
}

bool flushToDisk (const fs::path& folder)
{
    const int fd = ::open (folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool flushed = ::syncfs (fd) == 0;
    ::close (fd);
    return flushed;
}

} // namespace quor::import
