#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The application's one document window: 1100 by 680, titled "Kavra". Closing it quits the
// application. Message thread only.
class MainWindow : public juce::DocumentWindow
{
public:
    static constexpr int kWidth = 1100;
    static constexpr int kHeight = 680;

    explicit MainWindow (const juce::String& title);

    void closeButtonPressed() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
};
