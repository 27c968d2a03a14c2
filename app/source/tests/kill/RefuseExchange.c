// Preloaded into a test (LD_PRELOAD) to make this file system behave like exFAT or FAT for set
// saves: renameat2 with RENAME_EXCHANGE fails with EINVAL, as those drives answer; every other
// rename goes through. kavra_refused_exchanges counts the refusals, so a test can see that the
// refusal was met.
//
// With KAVRA_KILL_MOVING_IN set, the process is killed (SIGKILL) as it is about to move a new
// set's copy ("<set>.saving-<id>") into its place: on this road, between the save's two moves,
// with the old set moved aside and the new one complete beside it.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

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

int rename (const char* oldPath, const char* newPath)
{
    const char* name = strrchr (oldPath, '/');
    name = name != NULL ? name + 1 : oldPath;
    if (getenv ("KAVRA_KILL_MOVING_IN") != NULL && strstr (name, ".saving-") != NULL)
        raise (SIGKILL);
    typedef int (*Rename) (const char*, const char*);
    static Rename next = NULL;
    if (next == NULL)
        next = (Rename) dlsym (RTLD_NEXT, "rename");
    return next (oldPath, newPath);
}
