// A library preloaded into a program (LD_PRELOAD) that records every close() that fails with
// EBADF: a descriptor closed when it was already closed. That second close is harmless only
// while nothing else holds the number; once another thread has opened a file under it, the
// close succeeds and closes that file, so the failures recorded here are the visible part of
// the fault. Each one appends a line "close(<fd>) failed in thread <tid>" and the call stack
// to the file named by KAVRA_FAILED_CLOSES; without it nothing is recorded.

#define _GNU_SOURCE
#include <errno.h>
#include <execinfo.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <unistd.h>

static void recordFailedClose (int fd)
{
    const char* path = getenv ("KAVRA_FAILED_CLOSES");
    if (path == NULL || path[0] == '\0')
        return;
    const int out =
        (int) syscall (SYS_openat, AT_FDCWD, path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (out < 0)
        return;
    char line[128];
    const int size = snprintf (line, sizeof line, "close(%d) failed in thread %ld\n", fd,
                               (long) syscall (SYS_gettid));
    if (size > 0)
        (void) !write (out, line, (size_t) size < sizeof line ? (size_t) size : sizeof line);
    void* frames[32];
    backtrace_symbols_fd (frames, backtrace (frames, 32), out);
    syscall (SYS_close, out);
}

int close (int fd)
{
    const long result = syscall (SYS_close, fd);
    if (result != 0 && errno == EBADF)
    {
        recordFailedClose (fd);
        errno = EBADF;
    }
    return (int) result;
}
