/*
 * Builds the application's main window around a new MainComponent and sends a bare Space to the
 * track aid's transport before the window's normal key handling. The close button asks the
 * application to quit.
 */
#include "MainWindow.h"

#include "MainComponent.h"
#include "studio/SeqTrackAux.h"

#include "quor/ui/Theme.h"

KavraApplication::MainWindow::MainWindow (const juce::String& title, AppModel& model,
                                          kavra::studio::SeqTrackAux* aux,
                                          kavra::rack::ui::RailModel* rail,
                                          juce::Component* globalStrip)
    : DocumentWindow (title, quor::ui::theme::backgroundColour, DocumentWindow::allButtons, false)
    , trackAux (aux)
{
    // Joins the desktop only once it uses the native title bar: switching afterwards would
    // replace the native window, briefly showing two windows named "Kavra".
    setUsingNativeTitleBar (true);
    // Passing true lets the window own the component and size itself to it before it is centred at
    // the fixed size.
    setContentOwned (new MainComponent (model, aux, rail, globalStrip), true);
    setResizable (true, true);
    centreWithSize (kWidth, kHeight);
    addToDesktop (getDesktopWindowStyleFlags());
    setVisible (true);
}

bool KavraApplication::MainWindow::isTransportKey (const juce::KeyPress& key)
{
    // While any modal component is up, Space belongs to it.
    if (juce::ModalComponentManager::getInstance()->getNumModalComponents() != 0)
        return false;
    if (key != juce::KeyPress (juce::KeyPress::spaceKey))
        return false;
    // The walk starts at the focused component and goes up through its parents; a text editor
    // anywhere on that path means Space is being typed.
    for (auto* c = juce::Component::getCurrentlyFocusedComponent(); c != nullptr;
         c = c->getParentComponent())
        if (dynamic_cast<juce::TextEditor*> (c) != nullptr)
            return false;
    return true;
}

bool KavraApplication::MainWindow::keyPressed (const juce::KeyPress& key)
{
    if (trackAux != nullptr && isTransportKey (key))
    {
        trackAux->toggleTransport();
        return true;
    }
    return DocumentWindow::keyPressed (key);
}

void KavraApplication::MainWindow::closeButtonPressed()
{
    // The quit goes through the application's quit request rather than closing just this window.
    juce::JUCEApplication::getInstance()->systemRequestedQuit();
}
