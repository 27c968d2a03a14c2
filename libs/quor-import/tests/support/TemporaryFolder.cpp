/*
 * Test helpers that tie a scratch folder and an environment variable to one scope. Each
 * constructor makes the change, and the matching destructor undoes it.
 */
#include "quor/import/testing/TemporaryFolder.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace quor::import::testing
{
namespace fs = std::filesystem;

TemporaryFolder::TemporaryFolder()
{
    auto pattern = (fs::temp_directory_path() / "quor-import-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place, which is why pattern is a mutable copy rather
    // than a temporary.
    if (::mkdtemp (pattern.data()) == nullptr)
        throw std::runtime_error ("could not create a temporary folder");
    // Canonical, so that paths compared in tests match what the code under test resolves.
    path_ = fs::canonical (pattern);
}

TemporaryFolder::~TemporaryFolder()
{
    // Errors are swallowed so that the destructor never throws.
    std::error_code ignored;
    fs::remove_all (path_, ignored);
}

ScopedEnvironmentVariable::ScopedEnvironmentVariable (std::string name,
                                                      const std::optional<std::string>& value)
    : name_ (std::move (name))
{
    // Saves the prior value so the destructor can put it back, or unset the variable if there was
    // none.
    if (const char* old = std::getenv (name_.c_str()))
        previous_ = old;
    if (value)
        ::setenv (name_.c_str(), value->c_str(), 1);
    else
        ::unsetenv (name_.c_str());
}

ScopedEnvironmentVariable::~ScopedEnvironmentVariable()
{
    if (previous_)
        ::setenv (name_.c_str(), previous_->c_str(), 1);
    else
        ::unsetenv (name_.c_str());
}

} // namespace quor::import::testing
