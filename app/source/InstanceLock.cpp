#include "InstanceLock.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace
{
// Locks held by an open file description conflict with every other description, in this
// process too; where the system has none, classic record locks do the same between processes.
#ifdef F_OFD_SETLK
constexpr int setLockCommand = F_OFD_SETLK;
#else
constexpr int setLockCommand = F_SETLK;
#endif

bool lockWholeFile (int descriptor)
{
    struct flock request
    {
    };
    request.l_type = F_WRLCK;
    request.l_whence = SEEK_SET;
    return fcntl (descriptor, setLockCommand, &request) == 0;
}
} // namespace

InstanceLock::InstanceLock (const juce::File& folder)
    : lockFile (folder.getChildFile (".instance-lock"))
{
    folder.createDirectory();
    descriptor = open (lockFile.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (descriptor < 0)
        return;

    if (lockWholeFile (descriptor))
    {
        result = Outcome::acquired;
        return;
    }

    result = (errno == EAGAIN || errno == EACCES) ? Outcome::heldElsewhere : Outcome::unavailable;
    close (descriptor);
    descriptor = -1;
}

InstanceLock::~InstanceLock()
{
    if (descriptor >= 0)
        close (descriptor);
}
