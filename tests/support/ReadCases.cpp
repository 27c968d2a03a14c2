/*
 * Checks one read case against a reader: a case with an empty expected error must read without
 * throwing, and any other must throw a std::exception whose message contains that text.
 * readCaseName supplies each case's name to parameterised tests.
 */
#include "quor/testing/ReadCases.h"

#include <exception>

namespace quor::testing
{

void expectReadOutcome (const ReadCase& c, const std::function<void (const std::string&)>& read)
{
    const std::string expected = c.expectedError;
    // Exceptions not derived from std::exception are not caught here.
    try
    {
        read (c.text);
        EXPECT_TRUE (expected.empty()) << "read fine, but should fail with: " << expected;
    }
    catch (const std::exception& e)
    {
        if (expected.empty())
            ADD_FAILURE() << "should read fine, but threw: " << e.what();
        else
            EXPECT_NE (std::string (e.what()).find (expected), std::string::npos)
                << "threw \"" << e.what() << "\", not one holding \"" << expected << "\"";
    }
}

std::string readCaseName (const ::testing::TestParamInfo<ReadCase>& info)
{
    return info.param.name;
}

} // namespace quor::testing
