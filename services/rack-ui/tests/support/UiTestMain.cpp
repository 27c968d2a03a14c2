#include "quor/ui/AppLookAndFeel.h"

#include <gtest/gtest.h>

// Interface tests run as the application does: on the message thread, with Kavra's look and
// feel as the default, so components paint exactly as they do in the window.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    const juce::ScopedJuceInitialiser_GUI juce;
    int result = 0;
    {
        quor::ui::AppLookAndFeel lookAndFeel;
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        result = RUN_ALL_TESTS();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }
    return result;
}
