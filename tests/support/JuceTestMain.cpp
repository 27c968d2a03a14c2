// The main of JUCE test programs that need nothing more for the whole run than JUCE itself.
#include "quor/testing/JuceTestRun.h"

#include <gtest/gtest.h>

namespace
{
int runAllTests()
{
    return RUN_ALL_TESTS();
}
} // namespace

int main (int argc, char** argv)
{
    return quor::testing::runWithJuce (argc, argv, runAllTests);
}
