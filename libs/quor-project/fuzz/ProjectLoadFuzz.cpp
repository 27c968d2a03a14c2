// libFuzzer entry for the set loader. The input is a set folder's project.json. The loader must
// either read it or refuse it with one of its documented errors (the JSON library's parse or
// type error, the newer-schema text); anything else escapes and is a finding. What it reads
// must save, and the saved set must load again to the same text.

#include "quor/project/ProjectFile.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

// A folder of this process in memory where there is one; removed when the run ends normally.
struct WorkFolder
{
    WorkFolder()
    {
        const fs::path shm = "/dev/shm";
        const auto base = fs::exists (shm) ? shm : fs::temp_directory_path();
        path = base / ("kavra-set-fuzz-" + std::to_string (::getpid()));
    }
    ~WorkFolder()
    {
        std::error_code ignored;
        fs::remove_all (path, ignored);
    }
    fs::path path;
};

[[noreturn]] void finding (const std::string& what)
{
    std::fprintf (stderr, "set loader finding: %s\n", what.c_str());
    std::abort();
}

bool isDocumentedRefusal (const std::exception& e)
{
    if (dynamic_cast<const nlohmann::json::parse_error*> (&e) != nullptr ||
        dynamic_cast<const nlohmann::json::type_error*> (&e) != nullptr)
        return true;
    const std::string what = e.what();
    return dynamic_cast<const std::runtime_error*> (&e) != nullptr &&
           what.rfind ("project schema_version ", 0) == 0 &&
           what.ends_with (" is newer than supported (1)");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const WorkFolder work;
    const auto& folder = work.path;
    const auto loaded = folder / "loaded.quorrack";
    const auto saved = folder / "saved.quorrack";
    fs::create_directories (loaded);
    std::ofstream (loaded / "project.json", std::ios::binary | std::ios::trunc)
        .write (reinterpret_cast<const char*> (data), static_cast<std::streamsize> (size));

    quor::project::ProjectFile first;
    try
    {
        first = quor::project::load (loaded);
    }
    catch (const std::exception& e)
    {
        if (!isDocumentedRefusal (e))
            finding (std::string ("undocumented error: ") + e.what());
        return 0;
    }

    try
    {
        quor::project::save (first, saved);
        const auto second = quor::project::load (saved);
        if (quor::project::detail::projectText (second) !=
            quor::project::detail::projectText (first))
            finding ("a saved set loads back different");
    }
    catch (const std::exception& e)
    {
        finding (std::string ("a set that loaded does not save and load again: ") + e.what());
    }
    return 0;
}
