// The main of the hosting test programs: JUCE and the plug-in formats live for the whole run.
#include "TestPlugins.h"
#include "quor/testing/JuceTestRun.h"

namespace
{
int runWithFormats()
{
    const testplugins::ScopedFormats formats;
    return RUN_ALL_TESTS();
}
} // namespace

int main (int argc, char** argv)
{
    return quor::testing::runWithJuce (argc, argv, runWithFormats);
}
