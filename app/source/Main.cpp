#include "MainWindow.h"

#include <memory>

// The application object: opens the main window on start and tears it down on quit.
// Only one instance runs at a time.
class KavraApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "Kavra"; }
    const juce::String getApplicationVersion() override { return "0.2.0"; }
    bool moreThanOneInstanceAllowed() override { return false; }

    void initialise (const juce::String&) override
    {
        mainWindow = std::make_unique<MainWindow> (getApplicationName());
    }

    void shutdown() override { mainWindow.reset(); }

    void systemRequestedQuit() override { quit(); }

private:
    std::unique_ptr<MainWindow> mainWindow;
};

START_JUCE_APPLICATION (KavraApplication)
