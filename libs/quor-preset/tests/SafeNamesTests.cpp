/*
 * Table-driven check of isPlainName and isSafeRelativePath, where each case states the expected
 * answer of both predicates for one text.
 */
#include "quor/preset/SafeNames.h"

#include <gtest/gtest.h>
#include <string>

namespace
{
using namespace quor::preset;

struct NameCase
{
    std::string text;
    bool plainName;
    bool safeRelativePath;
};

TEST (SafeNames, IdsAndLibraryReferences)
{
    // "." is a safe path but not a plain name, "x/..y" passes because "..y" is not a parent step,
    // and the NUL case sets its length to 3 so the string keeps the NUL.
    const NameCase cases[] = {
        { "nks-0123456789abcdef", true, true },
        { "a.b.json", true, true },
        { "...", true, true },
        { "", false, false },
        { ".", false, true },
        { "..", false, false },
        { "../../x", false, false },
        { "a/../../x", false, false },
        { "a/..", false, false },
        { "/etc/passwd", false, false },
        { "plugins/acme__synth.png", false, true },
        { "plugin-states/preset-0123.state", false, true },
        { "a\\b", false, false },
        { std::string ("a\0b", 3), false, false },
        { "x/..y", false, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (isPlainName (c.text), c.plainName);
        EXPECT_EQ (isSafeRelativePath (c.text), c.safeRelativePath);
    }
}

} // namespace
