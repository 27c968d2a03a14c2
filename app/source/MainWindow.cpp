#include "MainWindow.h"

MainWindow::MainWindow (const juce::String& title)
    : DocumentWindow (title, juce::Colour (0xff202124), DocumentWindow::allButtons)
{
    setUsingNativeTitleBar (true);
    setResizable (true, false);
    centreWithSize (kWidth, kHeight);
    setVisible (true);
}

void MainWindow::closeButtonPressed()
{
    juce::JUCEApplication::getInstance()->systemRequestedQuit();
}
