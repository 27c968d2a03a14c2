#include "quor/core/AtomicFile.h"

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <sstream>
#include <system_error>
#include <unistd.h>

namespace quor::core
{
namespace fs = std::filesystem;

namespace
{
bool writeAndSync (const fs::path& path, std::string_view bytes, Durability durability)
{
    std::FILE* f = std::fopen (path.c_str(), "wb");
    if (f == nullptr)
        return false;
    const bool written = std::fwrite (bytes.data(), 1, bytes.size(), f) == bytes.size();
    const bool flushed =
        std::fflush (f) == 0 && (durability == Durability::Deferred || ::fsync (::fileno (f)) == 0);
    const bool closed = std::fclose (f) == 0;
    return written && flushed && closed;
}
} // namespace

fs::path temporaryPathBeside (const fs::path& target, std::string_view suffix)
{
    static const auto processTag = std::random_device{}();
    static std::atomic<unsigned> counter{ 0 };

    std::ostringstream name;
    name << '.' << target.filename().string() << ".tmp-" << std::hex << processTag << '-'
         << counter.fetch_add (1) << suffix;
    return target.parent_path() / name.str();
}

bool writeFileAtomically (const fs::path& target, std::string_view bytes, Durability durability)
{
    const auto temporary = temporaryPathBeside (target);
    std::error_code ec;
    if (!writeAndSync (temporary, bytes, durability))
    {
        fs::remove (temporary, ec);
        return false;
    }
    fs::rename (temporary, target, ec);
    if (ec)
    {
        fs::remove (temporary, ec);
        return false;
    }
    return true;
}

bool flushFileSystem (const fs::path& folder)
{
    const int fd = ::open (folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool flushed = ::syncfs (fd) == 0;
    ::close (fd);
    return flushed;
}

} // namespace quor::core
