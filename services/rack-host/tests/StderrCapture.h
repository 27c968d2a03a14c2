#pragma once

#include "quor/testing/FileBytes.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <unistd.h>

// Sends everything written to stderr (the process's file descriptor 2) into a file while it
// lives; text() ends the capture and returns what was written.
class StderrCapture
{
public:
    explicit StderrCapture (std::filesystem::path file)
        : path (std::move (file))
    {
        std::fflush (stderr);
        saved = dup (STDERR_FILENO);
        const auto fd = open (path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2 (fd, STDERR_FILENO);
        close (fd);
    }
    ~StderrCapture() { restore(); }

    std::string text()
    {
        restore();
        return quor::testing::readFileBytes (path);
    }

private:
    void restore()
    {
        if (saved < 0)
            return;
        std::fflush (stderr);
        dup2 (saved, STDERR_FILENO);
        close (saved);
        saved = -1;
    }

    std::filesystem::path path;
    int saved = -1;
};
