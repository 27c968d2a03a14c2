/*
 * Places special files where a test expects a regular one: a fifo, a character device, links to
 * either, or a folder, returning false when the system call fails. ReadWatchdog bounds a read that
 * might block, such as one on a fifo, with an alarm.
 */
#include "quor/testing/OddFiles.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace quor::testing
{
namespace fs = std::filesystem;

const char* nameOf (OddFile kind)
{
    const char* names[] = { "Fifo", "LinkToFifo", "Device", "LinkToDevice", "Folder" };
    // Indexes by the enum's value, so the names must stay in the order of OddFile.
    return names[static_cast<int> (kind)];
}

bool placeOddFile (OddFile kind, const fs::path& at)
{
    std::error_code error;
    fs::create_directories (at.parent_path(), error);
    // For at "/t/x" the fifo behind the link is "/t/x.fifo".
    const auto fifoBeside = fs::path (at.string() + ".fifo");
    switch (kind)
    {
        case OddFile::fifo:
            return ::mkfifo (at.c_str(), 0600) == 0;
        case OddFile::linkToFifo:
            return ::mkfifo (fifoBeside.c_str(), 0600) == 0 &&
                   ::symlink (fifoBeside.c_str(), at.c_str()) == 0;
        case OddFile::device:
            // Making a device node needs privilege; without it this returns false.
            return ::mknod (at.c_str(), S_IFCHR | 0600, makedev (1, 3)) == 0;
        case OddFile::linkToDevice:
            return ::symlink ("/dev/zero", at.c_str()) == 0;
        case OddFile::folder:
            return ::mkdir (at.c_str(), 0700) == 0;
    }
    return false;
}

// SIGALRM arrives after the given seconds and, unless a handler is set, ends the process, so a
// blocked read cannot hang the run; alarm(0) in the destructor cancels it.
ReadWatchdog::ReadWatchdog (unsigned seconds)
{
    ::alarm (seconds);
}

ReadWatchdog::~ReadWatchdog()
{
    ::alarm (0);
}

} // namespace quor::testing
