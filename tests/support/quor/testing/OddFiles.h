#pragma once

// Things that are not regular files, put where a reader expects a file: for tests that show a
// reader refuses them, and never waits on them. A FIFO blocks a plain open until a writer
// comes; a device may be read for ever.

#include <filesystem>

namespace quor::testing
{

enum class OddFile
{
    fifo,
    linkToFifo,   // a symbolic link to a FIFO beside it, named after it + ".fifo"
    device,       // a character device node like /dev/null (mknod)
    linkToDevice, // a symbolic link to /dev/zero, which never ends
    folder
};

inline constexpr OddFile kOddFiles[] = { OddFile::fifo, OddFile::linkToFifo, OddFile::device,
                                         OddFile::linkToDevice, OddFile::folder };

const char* nameOf (OddFile kind);

// Puts `kind` at `at`, making its folders first. False (with errno set) when the system
// refuses: making a device node takes a privilege that some containers withhold.
bool placeOddFile (OddFile kind, const std::filesystem::path& at);

// While it lives, a read that waits ends the test program by SIGALRM after `seconds`.
class ReadWatchdog
{
public:
    explicit ReadWatchdog (unsigned seconds);
    ~ReadWatchdog();
    ReadWatchdog (const ReadWatchdog&) = delete;
    ReadWatchdog& operator= (const ReadWatchdog&) = delete;
};

} // namespace quor::testing
