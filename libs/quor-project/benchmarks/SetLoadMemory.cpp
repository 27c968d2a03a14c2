// Loads one set folder and prints the outcome and the process's peak resident memory, for
// scripts/measure-set-memory.sh. Plain C++: the script compiles it against the set format of any
// revision, so the figures of two revisions compare directly.

#include "quor/project/ProjectFile.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <exception>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <set folder>\n", argv[0]);
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    const char* outcome = "loaded";
    std::string error;
    try
    {
        quor::project::load (argv[1]);
    }
    catch (const std::exception& e)
    {
        outcome = "refused";
        error = e.what();
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    rusage usage{};
    ::getrusage (RUSAGE_SELF, &usage);
    std::printf ("%s in %.2f s, peak RSS %.1f MB%s%s\n", outcome, took.count(),
                 static_cast<double> (usage.ru_maxrss) / 1024.0, error.empty() ? "" : ": ",
                 error.substr (0, 100).c_str());
    return 0;
}
