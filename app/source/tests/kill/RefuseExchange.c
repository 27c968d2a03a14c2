// Preloaded into a test (LD_PRELOAD) to make this file system behave like exFAT or FAT for set
// saves: renameat2 with RENAME_EXCHANGE fails with EINVAL, as those drives answer; every other
// rename goes through. kavra_refused_exchanges counts the refusals, so a test can see that the
// refusal was met.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>

int kavra_refused_exchanges = 0;

int renameat2 (int oldDir, const char* oldPath, int newDir, const char* newPath, unsigned flags)
{
    if ((flags & RENAME_EXCHANGE) != 0)
    {
        __atomic_add_fetch (&kavra_refused_exchanges, 1, __ATOMIC_RELAXED);
        errno = EINVAL;
        return -1;
    }
    typedef int (*Renameat2) (int, const char*, int, const char*, unsigned);
    static Renameat2 next = NULL;
    if (next == NULL)
        next = (Renameat2) dlsym (RTLD_NEXT, "renameat2");
    return next (oldDir, oldPath, newDir, newPath, flags);
}
