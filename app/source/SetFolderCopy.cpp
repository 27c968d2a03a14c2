#include "SetFolderCopy.h"

#include "quor/core/AtomicFile.h"
#include "quor/core/Descriptor.h"
#include "quor/core/FileError.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace set_folder_copy
{
namespace fs = std::filesystem;
using quor::core::Descriptor;

namespace
{
// Copies the open regular file into a new file `to` with its permission bits. The errno of the
// first step that failed, 0 when the copy is whole: a drive that fills up mid-copy says so.
int copyOpened (int from, mode_t mode, const fs::path& to)
{
    Descriptor out (
        ::open (to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR));
    if (out.fd < 0)
        return errno;
    if (const int error = quor::core::copyFileContent (from, out.fd); error != 0)
        return error;
    if (::fchmod (out.fd, mode & 07777) != 0)
        return errno;
    const int closing = out.release();
    return ::close (closing) == 0 ? 0 : errno;
}

// A regular file: copied, or linked when the process may not read it. Only a regular file is
// opened: what stands there by now, if it is anything else, is left behind.
std::error_code copyFile (const fs::path& from, const fs::path& to)
{
    Descriptor in (::open (from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (in.fd < 0)
    {
        const int error = errno;
        if ((error == EACCES || error == EPERM) && ::link (from.c_str(), to.c_str()) == 0)
            return {};
        return error == ELOOP ? std::error_code() : quor::core::systemError (error);
    }
    struct stat info
    {
    };
    if (::fstat (in.fd, &info) != 0)
        return quor::core::systemError (errno);
    if (!S_ISREG (info.st_mode))
        return {};
    if (const int error = copyOpened (in.fd, info.st_mode, to); error != 0)
        return quor::core::systemError (error);
    return {};
}

// A link at a state file's place: the iterator only reaches it inside a real plugin-states
// folder, never through a link.
bool isStateLink (const fs::file_status& status, const fs::path& relative)
{
    return fs::is_symlink (status) && relative.parent_path() == "plugin-states";
}

// The link made again at `to` with the same target text; what it points to is never touched.
std::error_code copyLink (const fs::path& from, const fs::path& to)
{
    std::error_code error;
    const auto target = fs::read_symlink (from, error);
    if (!error)
        fs::create_symlink (target, to, error);
    return error;
}

// Copies one entry found under `from` at `relative`: folders, files and state files that are
// links; other links and special files are left behind.
std::error_code copyEntry (const fs::directory_entry& entry, const fs::path& relative,
                           const fs::path& to)
{
    std::error_code error;
    const auto status = entry.symlink_status (error);
    if (error)
        return error;
    if (fs::is_directory (status))
        fs::create_directory (to, error);
    else if (fs::is_regular_file (status))
        error = copyFile (entry.path(), to);
    else if (isStateLink (status, relative))
        error = copyLink (entry.path(), to);
    return error;
}
} // namespace

std::optional<CopyFailure> copyOwnContent (const fs::path& from, const fs::path& to)
{
    std::error_code error;
    if (!fs::create_directory (to, error))
        return CopyFailure{ {}, error ? error : std::make_error_code (std::errc::file_exists) };
    // The iterator never descends into a link to a folder.
    fs::path relative;
    fs::recursive_directory_iterator it (from, fs::directory_options::none, error);
    for (; !error && it != fs::recursive_directory_iterator(); it.increment (error))
    {
        relative = it->path().lexically_relative (from);
        if (const auto failed = copyEntry (*it, relative, to / relative); failed)
            return CopyFailure{ relative, failed };
    }
    if (error)
        return CopyFailure{ relative, error };
    return std::nullopt;
}

} // namespace set_folder_copy
