// Interface tests run as the application does: on the message thread, with Kavra's look and
// feel as the default, so components paint exactly as they do in the window.
#include "quor/testing/JuceTestRun.h"
#include "quor/ui/AppLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
int runWithLookAndFeel()
{
    quor::ui::AppLookAndFeel lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    const auto result = RUN_ALL_TESTS();
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    return result;
}
} // namespace

int main (int argc, char** argv)
{
    return quor::testing::runWithJuce (argc, argv, runWithLookAndFeel);
}
