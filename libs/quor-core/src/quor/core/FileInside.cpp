#include "quor/core/FileInside.h"

#include "quor/core/Descriptor.h"
#include "quor/core/FileError.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace quor::core
{
namespace fs = std::filesystem;

namespace
{
// Folders are opened only to look up the next name in them; a file only once it is known to be
// regular. O_NONBLOCK keeps even a FIFO that appears in a race from blocking the open; the
// opened descriptor is then checked, and only a regular file is kept (and read blocking again).
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK;
constexpr int kFileFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

// Where a refusal is told: the caller's `why` and `cause`, either of them absent.
struct Report
{
    FileRefusal* why = nullptr;
    std::error_code* cause = nullptr;

    void set (FileRefusal value, int errorNumber = 0) const
    {
        if (why != nullptr)
            *why = value;
        const bool told = value == FileRefusal::unopenable || value == FileRefusal::unreadable;
        if (cause != nullptr && told)
            *cause = systemError (errorNumber);
    }
    // The refusal for the errno of a failed open or look-up.
    void setFromErrno() const;
};

// Only a name that is not there is missing: any other failure (no permission, an I/O error,
// too many open files) is told as it is, never taken for "nothing there".
FileRefusal refusalOf (int error)
{
    if (error == ENOENT)
        return FileRefusal::missing;
    // ELOOP: a symbolic link met with O_NOFOLLOW; ENOTDIR: a file (or link) where a folder is.
    if (error == ELOOP || error == ENOTDIR || error == ENXIO)
        return FileRefusal::notRegular;
    return FileRefusal::unopenable;
}

void Report::setFromErrno() const
{
    const int error = errno;
    set (refusalOf (error), error);
}

std::int64_t nanosecondsOf (const struct stat& status)
{
    return static_cast<std::int64_t> (status.st_mtim.tv_sec) * 1'000'000'000 +
           status.st_mtim.tv_nsec;
}

// Keeps a descriptor opened with kFileFlags when it leads to a regular file, and makes its
// reads blocking again: the name may have been replaced by a FIFO or device between the look
// at it and the open, so what was opened is what counts.
OpenedFile keepIfRegular (Descriptor& opened, const Report& report)
{
    struct stat status
    {
    };
    if (opened.fd < 0)
        return report.setFromErrno(), OpenedFile{};
    if (::fstat (opened.fd, &status) != 0 || !S_ISREG (status.st_mode))
        return report.set (FileRefusal::notRegular), OpenedFile{};
    const int flags = ::fcntl (opened.fd, F_GETFL);
    if (flags < 0 || ::fcntl (opened.fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return report.set (FileRefusal::unreadable, errno), OpenedFile{};
    report.set (FileRefusal::none);
    return { opened.release(), static_cast<std::uint64_t> (status.st_size),
             nanosecondsOf (status) };
}

// Opens the regular file `name` in the open folder `dir` without following a link.
OpenedFile openRegularIn (int dir, const char* name, const Report& report)
{
    struct stat status
    {
    };
    if (::fstatat (dir, name, &status, AT_SYMLINK_NOFOLLOW) != 0)
        return report.setFromErrno(), OpenedFile{};
    if (!S_ISREG (status.st_mode))
        return report.set (FileRefusal::notRegular), OpenedFile{};

    Descriptor file (::openat (dir, name, kFileFlags | O_NOFOLLOW));
    return keepIfRegular (file, report);
}

bool climbsOut (const fs::path& relative)
{
    if (relative.empty() || relative.has_root_path() || !relative.has_filename())
        return true;
    for (const auto& part : relative)
        if (part == "..")
            return true;
    return false;
}

// Walks from `folder` down the folders of `relative` (all but its file name) without following
// links: the descriptor of the last folder, or -1 with `why` set.
int openFolderOf (const fs::path& folder, const fs::path& relative, const Report& report)
{
    if (climbsOut (relative))
        return report.set (FileRefusal::outside), -1;

    // The folder itself may be reached through links; what is not a folder there counts as
    // missing, as before.
    Descriptor dir (::open (folder.c_str(), kFolderFlags));
    if (const int error = errno; dir.fd < 0)
        return report.set (error == ENOTDIR ? FileRefusal::missing : refusalOf (error), error), -1;

    for (const auto& part : relative.parent_path())
    {
        if (part == ".")
            continue;
        Descriptor next (::openat (dir.fd, part.c_str(), kFolderFlags | O_NOFOLLOW));
        if (next.fd < 0)
            return report.setFromErrno(), -1;
        std::swap (dir.fd, next.fd);
    }
    return dir.release();
}

template <typename Buffer>
bool readInto (const OpenedFile& file, std::uint64_t maxBytes, Buffer& out, const Report& report)
{
    out.clear();
    if (!file.isOpen())
        return false;
    if (file.size() > maxBytes)
        return report.set (FileRefusal::tooLarge), false;

    out.reserve (static_cast<std::size_t> (file.size()));
    char block[65536];
    for (;;)
    {
        const auto got = ::read (file.descriptor(), block, sizeof block);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return out.clear(), report.set (FileRefusal::unreadable, errno), false;
        if (got == 0)
            break;
        if (out.size() + static_cast<std::size_t> (got) > maxBytes)
            return out.clear(), report.set (FileRefusal::tooLarge), false;
        out.insert (out.end(), block, block + got);
    }
    report.set (FileRefusal::none);
    return true;
}
} // namespace

OpenedFile::OpenedFile (int descriptor, std::uint64_t size, std::int64_t modifiedNanoseconds)
    : fd (descriptor)
    , bytes (size)
    , modified (modifiedNanoseconds)
{
}

OpenedFile::~OpenedFile()
{
    if (fd >= 0)
        ::close (fd);
}

OpenedFile::OpenedFile (OpenedFile&& other) noexcept
    : fd (std::exchange (other.fd, -1))
    , bytes (other.bytes)
    , modified (other.modified)
{
}

OpenedFile& OpenedFile::operator= (OpenedFile&& other) noexcept
{
    if (this != &other)
    {
        if (fd >= 0)
            ::close (fd);
        fd = std::exchange (other.fd, -1);
        bytes = other.bytes;
        modified = other.modified;
    }
    return *this;
}

OpenedFile openFileInside (const fs::path& folder, const fs::path& relative, FileRefusal* why,
                           std::error_code* cause)
{
    const Report report{ why, cause };
    Descriptor dir (openFolderOf (folder, relative, report));
    if (dir.fd < 0)
        return {};
    return openRegularIn (dir.fd, relative.filename().c_str(), report);
}

bool isRegularFileInside (const fs::path& folder, const fs::path& relative)
{
    Descriptor dir (openFolderOf (folder, relative, {}));
    struct stat status
    {
    };
    return dir.fd >= 0 &&
           ::fstatat (dir.fd, relative.filename().c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG (status.st_mode);
}

std::optional<std::string> readOpenedFile (const OpenedFile& file, std::uint64_t maxBytes,
                                           FileRefusal* why, std::error_code* cause)
{
    std::string content;
    if (!readInto (file, maxBytes, content, { why, cause }))
        return std::nullopt;
    return content;
}

bool readOpenedFile (const OpenedFile& file, std::uint64_t maxBytes,
                     std::vector<unsigned char>& out, FileRefusal* why, std::error_code* cause)
{
    return readInto (file, maxBytes, out, { why, cause });
}

std::optional<std::string> readFileInside (const fs::path& folder, const fs::path& relative,
                                           std::uint64_t maxBytes, FileRefusal* why,
                                           std::error_code* cause)
{
    return readOpenedFile (openFileInside (folder, relative, why, cause), maxBytes, why, cause);
}

bool readFileInside (const fs::path& folder, const fs::path& relative, std::uint64_t maxBytes,
                     std::vector<unsigned char>& out, FileRefusal* why, std::error_code* cause)
{
    return readInto (openFileInside (folder, relative, why, cause), maxBytes, out, { why, cause });
}

OpenedFile openRegularFile (const fs::path& file, FileRefusal* why)
{
    const Report report{ why, nullptr };
    struct stat status
    {
    };
    if (::stat (file.c_str(), &status) != 0)
        return report.setFromErrno(), OpenedFile{};
    if (!S_ISREG (status.st_mode))
        return report.set (FileRefusal::notRegular), OpenedFile{};

    Descriptor opened (::open (file.c_str(), kFileFlags));
    return keepIfRegular (opened, report);
}

} // namespace quor::core
