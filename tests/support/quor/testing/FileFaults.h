#pragma once

// File-system faults made on purpose, for tests of what a reader or a save does when they come:
// a drive that fills up (a small tmpfs), a read-only file system (a read-only bind mount), a
// limit on the size of the files a process writes, and a user without the test's privileges
// (the tests run as root in CI, and root may read any file). Mounting and changing users take
// root's privilege: each fault says whether it could be made, and a test that needs it skips
// with that reason otherwise.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/resource.h>

namespace quor::testing
{

// A small tmpfs mounted on `folder` (made when missing) while the object lives.
class SmallDisk
{
public:
    explicit SmallDisk (const std::filesystem::path& folder,
                        std::uintmax_t bytes = 2 * 1024 * 1024);
    ~SmallDisk();
    SmallDisk (const SmallDisk&) = delete;
    SmallDisk& operator= (const SmallDisk&) = delete;

    bool mounted() const { return error == 0; }
    std::string why() const; // why it could not be mounted

    // Takes every block left with a file "filler" on the disk, then gives `spare` bytes back.
    void fill (std::uintmax_t spare) const;

private:
    std::filesystem::path path;
    int error = 0;
};

// `folder` bind-mounted on itself read-only while the object lives: what is in it stays
// readable, and nothing there can be changed, not even by root.
class ReadOnlyMount
{
public:
    explicit ReadOnlyMount (const std::filesystem::path& folder);
    ~ReadOnlyMount();
    ReadOnlyMount (const ReadOnlyMount&) = delete;
    ReadOnlyMount& operator= (const ReadOnlyMount&) = delete;

    bool mounted() const { return error == 0; }
    std::string why() const;

private:
    std::filesystem::path path;
    bool bound = false;
    int error = 0;
};

// While it lives, no file this process writes may grow past `bytes`: such a write fails with
// EFBIG (the signal that the limit raises is ignored meanwhile).
class ScopedFileSizeLimit
{
public:
    explicit ScopedFileSizeLimit (rlim_t bytes);
    ~ScopedFileSizeLimit();
    ScopedFileSizeLimit (const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator= (const ScopedFileSizeLimit&) = delete;

private:
    rlimit saved{};
    void (*previousHandler) (int) = nullptr;
};

// Runs `body` in a forked child that has dropped every privilege to the user "nobody" for
// good. Returns what body returned (0..254), or -1 when the child could not drop its
// privileges (the process is not root) or did not exit by itself. The child shares nothing
// back but that number: use it for a call that needs no threads of the parent.
int runAsNobody (const std::function<int()>& body);

// While it lives, this process's effective user and group are "nobody": files are opened and
// made as that user, in every thread. Its real and saved users stay root, so the destructor
// takes root back. For a whole operation of a threaded program (a set loaded and saved by the
// application) that must meet a file it may not read. active() is false when the process is
// not root.
class ScopedUnprivileged
{
public:
    ScopedUnprivileged();
    ~ScopedUnprivileged();
    ScopedUnprivileged (const ScopedUnprivileged&) = delete;
    ScopedUnprivileged& operator= (const ScopedUnprivileged&) = delete;

    bool active() const { return dropped; }

private:
    bool dropped = false;
};

// The user and group ids of "nobody".
unsigned nobodyUserId();
unsigned nobodyGroupId();

} // namespace quor::testing
