// A library preloaded into a test program (LD_PRELOAD) that records every file the program
// opens: one line per successful open, "<type> <path>", where the path is where the open
// descriptor really leads (so an open through a symbolic link records the link's target) and
// the type is what was opened: file, dir, fifo, chr, blk, sock or other. The lines are appended
// to the file named by KAVRA_OPEN_RECORD; without it nothing is recorded.
//
// Tests read the record to prove what code did not open, without trusting the code's word.

#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

static int recordFd = -1;
static pthread_once_t recordOnce = PTHREAD_ONCE_INIT;

static void openRecord (void)
{
    const char* path = getenv ("KAVRA_OPEN_RECORD");
    if (path != NULL && path[0] != '\0')
        recordFd = (int) syscall (SYS_openat, AT_FDCWD, path,
                                  O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
}

static const char* typeOf (int fd)
{
    struct stat status;
    if (fstat (fd, &status) != 0)
        return "?";
    if (S_ISREG (status.st_mode))
        return "file";
    if (S_ISDIR (status.st_mode))
        return "dir";
    if (S_ISFIFO (status.st_mode))
        return "fifo";
    if (S_ISCHR (status.st_mode))
        return "chr";
    if (S_ISBLK (status.st_mode))
        return "blk";
    if (S_ISSOCK (status.st_mode))
        return "sock";
    return "other";
}

static void record (int fd)
{
    if (fd < 0)
        return;
    pthread_once (&recordOnce, openRecord);
    if (recordFd < 0)
        return;
    char link[64];
    char path[4096];
    snprintf (link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink (link, path, sizeof path - 1);
    if (length < 0)
        return;
    path[length] = '\0';
    char line[4200];
    const int size = snprintf (line, sizeof line, "%s %s\n", typeOf (fd), path);
    if (size > 0)
        (void) !write (recordFd, line, (size_t) size < sizeof line ? (size_t) size : sizeof line);
}

static mode_t modeOf (int flags, va_list arguments)
{
    return (flags & (O_CREAT | O_TMPFILE)) != 0 ? (mode_t) va_arg (arguments, int) : 0;
}

#define NEXT(name) ((__typeof__ (&name)) dlsym (RTLD_NEXT, #name))

int open (const char* path, int flags, ...)
{
    va_list arguments;
    va_start (arguments, flags);
    const mode_t mode = modeOf (flags, arguments);
    va_end (arguments);
    const int fd = NEXT (open) (path, flags, mode);
    record (fd);
    return fd;
}

int open64 (const char* path, int flags, ...)
{
    va_list arguments;
    va_start (arguments, flags);
    const mode_t mode = modeOf (flags, arguments);
    va_end (arguments);
    const int fd = NEXT (open64) (path, flags, mode);
    record (fd);
    return fd;
}

int openat (int dir, const char* path, int flags, ...)
{
    va_list arguments;
    va_start (arguments, flags);
    const mode_t mode = modeOf (flags, arguments);
    va_end (arguments);
    const int fd = NEXT (openat) (dir, path, flags, mode);
    record (fd);
    return fd;
}

int openat64 (int dir, const char* path, int flags, ...)
{
    va_list arguments;
    va_start (arguments, flags);
    const mode_t mode = modeOf (flags, arguments);
    va_end (arguments);
    const int fd = NEXT (openat64) (dir, path, flags, mode);
    record (fd);
    return fd;
}

// The forms that fortified builds call.
int __open_2 (const char* path, int flags)
{
    const int fd = NEXT (__open_2) (path, flags);
    record (fd);
    return fd;
}

int __open64_2 (const char* path, int flags)
{
    const int fd = NEXT (__open64_2) (path, flags);
    record (fd);
    return fd;
}

int __openat_2 (int dir, const char* path, int flags)
{
    const int fd = NEXT (__openat_2) (dir, path, flags);
    record (fd);
    return fd;
}

int __openat64_2 (int dir, const char* path, int flags)
{
    const int fd = NEXT (__openat64_2) (dir, path, flags);
    record (fd);
    return fd;
}

FILE* fopen (const char* path, const char* mode)
{
    FILE* file = NEXT (fopen) (path, mode);
    if (file != NULL)
        record (fileno (file));
    return file;
}

FILE* fopen64 (const char* path, const char* mode)
{
    FILE* file = NEXT (fopen64) (path, mode);
    if (file != NULL)
        record (fileno (file));
    return file;
}

DIR* opendir (const char* path)
{
    DIR* dir = NEXT (opendir) (path);
    if (dir != NULL)
        record (dirfd (dir));
    return dir;
}
