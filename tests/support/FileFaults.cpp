/*
 * Makes file-system faults for tests through Linux calls: a tmpfs of a given size, a bind mount
 * remounted read-only, a lowered soft file-size limit, and a switch to the user "nobody", either
 * for good in a forked child or only in the effective ids. The mount classes keep errno from a
 * failed mount so why() can report it, and unmount with MNT_DETACH. The scoped classes restore
 * what they changed in the reverse order.
 */
#include "quor/testing/FileFaults.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <grp.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quor::testing
{
namespace fs = std::filesystem;

namespace
{
// Used when the password database has no "nobody" entry.
constexpr uid_t kNobodyFallback = 65534;

const passwd* nobody()
{
    return ::getpwnam ("nobody");
}
} // namespace

unsigned nobodyUserId()
{
    const auto* entry = nobody();
    return entry != nullptr ? entry->pw_uid : kNobodyFallback;
}

unsigned nobodyGroupId()
{
    const auto* entry = nobody();
    return entry != nullptr ? entry->pw_gid : kNobodyFallback;
}

SmallDisk::SmallDisk (const fs::path& folder, std::uintmax_t bytes)
    : path (folder)
{
    std::error_code ignored;
    // Errors are ignored here; if the folder is still missing, the mount fails and reports it.
    fs::create_directories (folder, ignored);
    const auto options = "size=" + std::to_string (bytes);
    if (::mount ("tmpfs", path.c_str(), "tmpfs", 0, options.c_str()) != 0)
        error = errno;
}

SmallDisk::~SmallDisk()
{
    if (mounted())
        ::umount2 (path.c_str(), MNT_DETACH);
}

std::string SmallDisk::why() const
{
    return "cannot mount a tmpfs here (" + std::string (std::strerror (error)) + "); run as root";
}

void SmallDisk::fill (std::uintmax_t spare) const
{
    const auto filler = path / "filler";
    {
        // Scoped so the stream is closed before the file's size is read below.
        std::ofstream out (filler, std::ios::binary);
        const std::string block (4096, 'f');
        // Writes until the disk is full and a write fails; flushing each block makes the failure
        // show at that write.
        while (out.write (block.data(), static_cast<std::streamsize> (block.size())))
            out.flush();
    }
    // For example a filler of 2 000 000 bytes with spare 4096 is cut to 1 995 904 bytes.
    fs::resize_file (filler, fs::file_size (filler) - spare);
}

ReadOnlyMount::ReadOnlyMount (const fs::path& folder)
    : path (folder)
{
    bound = ::mount (path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) == 0;
    // The read-only flag takes effect only through a remount of the bind; bound is kept apart from
    // error so the destructor still unmounts when only the remount failed.
    if (!bound ||
        ::mount (nullptr, path.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
        error = errno;
}

ReadOnlyMount::~ReadOnlyMount()
{
    if (bound)
        ::umount2 (path.c_str(), MNT_DETACH);
}

std::string ReadOnlyMount::why() const
{
    return "cannot bind-mount a folder read-only here (" + std::string (std::strerror (error)) +
           "); run as root";
}

ScopedFileSizeLimit::ScopedFileSizeLimit (rlim_t bytes)
{
    ::getrlimit (RLIMIT_FSIZE, &saved);
    // SIGXFSZ would otherwise end the process on the first write past the limit; ignored, that
    // write fails with EFBIG instead.
    previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit limit = saved;
    // Only the soft limit is lowered; the hard limit stays, so the destructor can raise it back.
    limit.rlim_cur = bytes;
    ::setrlimit (RLIMIT_FSIZE, &limit);
}

ScopedFileSizeLimit::~ScopedFileSizeLimit()
{
    ::setrlimit (RLIMIT_FSIZE, &saved);
    // Restored after the limit, so no oversized write can meet the default action while the limit
    // is still low.
    std::signal (SIGXFSZ, previousHandler);
}

int runAsNobody (const std::function<int()>& body)
{
    if (::geteuid() != 0)
        return -1;
    const pid_t child = ::fork();
    // _exit in the child skips the atexit handlers and stdio buffers it inherited; the exit status
    // holds 8 bits and 255 means the drop failed, so a body returning 255 also reads as -1 and one
    // returning 256 reads as 0.
    if (child == 0)
    {
        // Supplementary groups and the group go before the user, since after setuid to nobody the
        // process may no longer change them.
        const bool dropped = ::setgroups (0, nullptr) == 0 && ::setgid (nobodyGroupId()) == 0 &&
                             ::setuid (nobodyUserId()) == 0;
        ::_exit (dropped ? body() & 0xff : 255);
    }
    int status = 0;
    // Also -1 when fork or waitpid fails or the child ended by a signal.
    if (child < 0 || ::waitpid (child, &status, 0) != child || !WIFEXITED (status) ||
        WEXITSTATUS (status) == 255)
        return -1;
    return WEXITSTATUS (status);
}

ScopedUnprivileged::ScopedUnprivileged()
{
    if (::geteuid() != 0)
        return;
    // Group first, because once the effective user is nobody setegid would be refused; the
    // destructor undoes them in the other order for the same reason.
    dropped = ::setegid (nobodyGroupId()) == 0 && ::seteuid (nobodyUserId()) == 0;
}

ScopedUnprivileged::~ScopedUnprivileged()
{
    if (dropped)
    {
        (void) ::seteuid (0);
        (void) ::setegid (0);
    }
}

} // namespace quor::testing
