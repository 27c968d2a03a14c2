#pragma once

// Scoped test surroundings: a fresh folder under the system's temporary folder that goes with
// everything in it, and an environment variable set (or unset) for one scope and restored
// after. Tests run them on the thread that runs the test.

#include <filesystem>
#include <optional>
#include <string>

namespace quor::testing
{

// A new, empty folder with a unique name. Its path is canonical, so it compares equal to what
// the code under test resolves. The destructor gives the owner back every permission a test
// took away, then removes the folder whole.
class TemporaryFolder
{
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder (const TemporaryFolder&) = delete;
    TemporaryFolder& operator= (const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/ (const std::filesystem::path& child) const
    {
        return path_ / child;
    }

private:
    std::filesystem::path path_;
};

class ScopedEnvironmentVariable
{
public:
    // value nullopt unsets the variable for the scope.
    ScopedEnvironmentVariable (std::string name, const std::optional<std::string>& value);
    ~ScopedEnvironmentVariable();
    ScopedEnvironmentVariable (const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator= (const ScopedEnvironmentVariable&) = delete;

private:
    std::string name_;
    std::optional<std::string> previous_;
};

} // namespace quor::testing
