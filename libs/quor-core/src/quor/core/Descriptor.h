#pragma once

#include <unistd.h>
#include <utility>

namespace quor::core
{

// A file descriptor owned by one scope: closed when it goes, unless released. -1 holds none.
// Safe from any thread; one owner at a time.
struct Descriptor
{
    explicit Descriptor (int d)
        : fd (d)
    {
    }
    ~Descriptor()
    {
        if (fd >= 0)
            ::close (fd);
    }
    Descriptor (const Descriptor&) = delete;
    Descriptor& operator= (const Descriptor&) = delete;
    // Hands the descriptor over: this one closes nothing any more.
    int release() { return std::exchange (fd, -1); }
    int fd;
};

} // namespace quor::core
