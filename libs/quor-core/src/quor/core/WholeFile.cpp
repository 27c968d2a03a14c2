#include "quor/core/WholeFile.h"

#include <cstdio>
#include <memory>

namespace quor::core
{
namespace
{
// Reads into `out` (a string or a byte vector): one read of the size the system reports, then
// blocks until the end. False when the file does not open or a read fails.
template <typename Buffer>
bool readInto (const std::filesystem::path& file, Buffer& out)
{
    out.clear();
    std::unique_ptr<FILE, int (*) (FILE*)> stream (std::fopen (file.c_str(), "rb"), &std::fclose);
    if (stream == nullptr)
        return false;

    std::error_code sizeError;
    const auto size = std::filesystem::file_size (file, sizeError);
    if (!sizeError && size > 0)
    {
        out.resize (static_cast<std::size_t> (size));
        out.resize (std::fread (out.data(), 1, out.size(), stream.get()));
    }

    char block[65536];
    for (;;)
    {
        const auto got = std::fread (block, 1, sizeof block, stream.get());
        out.insert (out.end(), block, block + got);
        if (got < sizeof block)
            break;
    }
    return std::ferror (stream.get()) == 0;
}

} // namespace

std::optional<std::string> readWholeFile (const std::filesystem::path& file)
{
    std::string content;
    if (!readInto (file, content))
        return std::nullopt;
    return content;
}

bool readWholeFile (const std::filesystem::path& file, std::vector<unsigned char>& out)
{
    return readInto (file, out);
}

} // namespace quor::core
