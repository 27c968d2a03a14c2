/*
 * Gives each test a fresh folder under the system temporary folder, removed by its destructor even
 * when tests took permissions away inside it. Also scopes an environment variable to a block,
 * restoring the earlier value, or its absence, afterwards.
 */
#include "quor/testing/TemporaryFolder.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace quor::testing
{
namespace fs = std::filesystem;

TemporaryFolder::TemporaryFolder()
{
    auto pattern = (fs::temp_directory_path() / "kavra-test-XXXXXX").string();
    // mkdtemp replaces the Xs in place and creates the folder, so pattern then holds its name.
    if (::mkdtemp (pattern.data()) == nullptr)
        throw std::runtime_error ("could not create a temporary folder");
    // Canonical, so the path equals canonical() of itself even when the temporary folder is
    // reached through a link.
    path_ = fs::canonical (pattern);
}

TemporaryFolder::~TemporaryFolder()
{
    std::error_code ignored;
    // Owner permissions go first to the root, then to each directory as it is visited, before the
    // iterator descends into it, so remove_all can list and unlink everything; errors are ignored
    // so the destructor never throws.
    fs::permissions (path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    // Links are skipped because permissions would follow them to folders outside.
    for (auto it = fs::recursive_directory_iterator (
             path_, fs::directory_options::skip_permission_denied, ignored);
         it != fs::recursive_directory_iterator(); it.increment (ignored))
        if (it->is_directory (ignored) && !it->is_symlink (ignored))
            fs::permissions (it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all (path_, ignored);
}

ScopedEnvironmentVariable::ScopedEnvironmentVariable (std::string name,
                                                      const std::optional<std::string>& value)
    : name_ (std::move (name))
{
    // Read before the change so the destructor can put it back.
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

} // namespace quor::testing
