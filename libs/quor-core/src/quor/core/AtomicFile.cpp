#include "quor/core/AtomicFile.h"

#include "quor/core/FileError.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <system_error>
#include <unistd.h>

namespace quor::core
{
namespace fs = std::filesystem;

namespace
{
constexpr std::string_view kMarker = ".tmp-";
constexpr std::string_view kImageSuffix = ".png";

bool allOf (std::string_view text, std::string_view allowed)
{
    return !text.empty() && text.find_first_not_of (allowed) == std::string_view::npos;
}

bool isDecimal (std::string_view text)
{
    return allOf (text, "0123456789") && text.size() <= 9;
}

bool isHex (std::string_view text)
{
    return allOf (text, "0123456789abcdef") && text.size() <= 16;
}

// What follows the marker: "<pid>-<tag>-<counter>", or the older "<tag>-<counter>".
struct TemporaryFields
{
    std::optional<pid_t> pid; // none in the older form
};

std::optional<TemporaryFields> parseTemporaryName (std::string_view name)
{
    const auto marker = name.rfind (kMarker);
    if (name.size() < 2 || name.front() != '.' || marker == std::string_view::npos || marker < 2)
        return std::nullopt;

    auto rest = name.substr (marker + kMarker.size());
    if (rest.size() > kImageSuffix.size() && rest.ends_with (kImageSuffix))
        rest.remove_suffix (kImageSuffix.size());

    std::string_view fields[4];
    int count = 0;
    for (size_t start = 0; count < 4;)
    {
        const auto dash = rest.find ('-', start);
        fields[count++] = rest.substr (start, dash == std::string_view::npos ? dash : dash - start);
        if (dash == std::string_view::npos)
            break;
        start = dash + 1;
    }

    if (count == 2 && isHex (fields[0]) && isHex (fields[1]))
        return TemporaryFields{};
    if (count == 3 && isDecimal (fields[0]) && isHex (fields[1]) && isHex (fields[2]))
        return TemporaryFields{ static_cast<pid_t> (std::stol (std::string (fields[0]))) };
    return std::nullopt;
}

// A temporary file is stale when the process that wrote it has ended. Older names carry no
// process id; no process writes them any more.
bool isStale (const TemporaryFields& fields)
{
    if (!fields.pid)
        return true;
    if (*fields.pid == ::getpid() || *fields.pid <= 0)
        return false;
    return ::kill (*fields.pid, 0) != 0 && errno == ESRCH;
}

bool removeIfStale (const fs::directory_entry& entry)
{
    // The name first: it rules out nearly every entry without a system call.
    const auto& path = entry.path().native();
    const auto name = std::string_view (path).substr (path.rfind ('/') + 1);
    if (name.empty() || name.front() != '.' || name.find (kMarker) == std::string_view::npos)
        return false;

    std::error_code ec;
    const auto fields = parseTemporaryName (name);
    return fields && entry.is_regular_file (ec) && isStale (*fields) && fs::remove (path, ec);
}

template <typename Iterator>
std::size_t removeStaleWith (Iterator it)
{
    std::size_t removed = 0;
    std::error_code ec;
    for (; it != Iterator(); it.increment (ec))
    {
        if (ec)
            break;
        removed += removeIfStale (*it) ? 1 : 0;
    }
    return removed;
}

// A flushed write sweeps its folder every time: one listing costs less than the flush. Deferred
// writes come in batches of thousands into a few folders, so each folder is swept by the
// first of them only.
void sweepFolder (const fs::path& folder, Durability durability)
{
    if (durability == Durability::Deferred)
    {
        static std::mutex mutex;
        static std::set<fs::path> swept;
        const std::lock_guard lock (mutex);
        if (!swept.insert (folder).second)
            return;
    }
    removeStaleTemporaries (folder);
}

int writeAll (int fd, const char* data, std::size_t size)
{
    while (size > 0)
    {
        const auto written = ::write (fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return written < 0 ? errno : EIO;
        data += written;
        size -= static_cast<std::size_t> (written);
    }
    return 0;
}

// Copies from the start to the end of `from`, whatever its offset. `readFailed` tells whether
// an error came from reading `from`.
int copyAll (int from, int to, bool& readFailed)
{
    char block[65536];
    for (off_t offset = 0;;)
    {
        const auto got = ::pread (from, block, sizeof block, offset);
        if (got < 0 && errno == EINTR)
            continue;
        readFailed = got < 0;
        if (got <= 0)
            return got < 0 ? errno : 0;
        if (const int error = writeAll (to, block, static_cast<std::size_t> (got)); error != 0)
            return error;
        offset += got;
    }
}

// Creates `path`, lets `fill` write it through its descriptor, flushes (unless deferred) and
// closes it. The errno of the first step that failed, 0 when every step went well.
int writeNewFile (const fs::path& path, Durability durability, const std::function<int (int)>& fill)
{
    const int fd = ::open (path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno;
    int error = fill (fd);
    if (error == 0 && durability == Durability::Flushed && ::fsync (fd) != 0)
        error = errno;
    if (::close (fd) != 0 && error == 0)
        error = errno;
    return error;
}

// Writes a temporary file beside `target` through `fill` and renames it over `target`; on
// failure removes it and reports the cause.
bool replaceThrough (const fs::path& target, Durability durability,
                     const std::function<int (int)>& fill, std::error_code* error)
{
    sweepFolder (target.parent_path(), durability);

    const auto temporary = temporaryPathBeside (target);
    std::error_code failure;
    if (const int written = writeNewFile (temporary, durability, fill); written != 0)
        failure = systemError (written);
    else
        fs::rename (temporary, target, failure);
    if (!failure)
        return true;
    if (error != nullptr)
        *error = failure;
    std::error_code ignored;
    fs::remove (temporary, ignored);
    return false;
}

// The first bytes of `name` that fit in `room` bytes, ending before a character whose bytes
// would be cut apart; at least its first byte.
std::string_view cutToFit (std::string_view name, std::size_t room)
{
    if (name.size() <= room)
        return name;
    auto end = std::max<std::size_t> (room, 1);
    while (end > 1 && (static_cast<unsigned char> (name[end]) & 0xc0) == 0x80)
        --end;
    return name.substr (0, end);
}

} // namespace

fs::path temporaryPathBeside (const fs::path& target, std::string_view suffix)
{
    static const auto processTag = std::random_device{}();
    static std::atomic<unsigned> counter{ 0 };

    std::ostringstream tail;
    tail << kMarker << std::dec << ::getpid() << '-' << std::hex << processTag << '-'
         << counter.fetch_add (1) << suffix;
    // The target's name is cut short where the whole would be too long for a file name: a
    // target's name may itself be as long as a name can be.
    const auto own = target.filename().string();
    const auto room = kLongestFileName - 1 - std::min (tail.str().size(), kLongestFileName - 2);
    return target.parent_path() / ("." + std::string (cutToFit (own, room)) + tail.str());
}

bool isTemporaryName (std::string_view fileName)
{
    return parseTemporaryName (fileName).has_value();
}

std::size_t removeStaleTemporaries (const fs::path& folder, bool recursive)
{
    std::error_code ec;
    const auto folderOrHere = folder.empty() ? fs::path (".") : folder;
    if (recursive)
        return removeStaleWith (fs::recursive_directory_iterator (
            folderOrHere, fs::directory_options::skip_permission_denied, ec));
    return removeStaleWith (
        fs::directory_iterator (folderOrHere, fs::directory_options::skip_permission_denied, ec));
}

bool writeFileAtomically (const fs::path& target, std::string_view bytes, Durability durability,
                          std::error_code* error)
{
    return replaceThrough (
        target, durability, [bytes] (int fd) { return writeAll (fd, bytes.data(), bytes.size()); },
        error);
}

bool copyFileAtomically (int source, const fs::path& target, std::error_code* error,
                         bool* readFailed)
{
    bool fromSource = false;
    const bool copied = replaceThrough (
        target, Durability::Flushed,
        [source, &fromSource] (int fd) { return copyAll (source, fd, fromSource); }, error);
    if (readFailed != nullptr)
        *readFailed = !copied && fromSource;
    return copied;
}

int copyFileContent (int sourceDescriptor, int targetDescriptor)
{
    bool readFailed = false;
    return copyAll (sourceDescriptor, targetDescriptor, readFailed);
}

bool writeFileThrough (const fs::path& target, std::string_view suffix,
                       const std::function<bool (const fs::path&)>& write)
{
    const auto temporary = temporaryPathBeside (target, suffix);
    std::error_code error;
    if (write (temporary))
    {
        fs::rename (temporary, target, error);
        if (!error)
            return true;
    }
    fs::remove (temporary, error);
    return false;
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
