#include "KavraApplication.h"

#include "MainComponent.h"
#include "MainWindow.h"

KavraApplication::KavraApplication() = default;

KavraApplication::~KavraApplication()
{
    window.reset();
    trackAux.reset();
}

void KavraApplication::initialise (const juce::String&)
{
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    model.engine.setInProcessSequencer (&source);
    window = std::make_unique<MainWindow> (getApplicationName(), model, nullptr, nullptr, nullptr);
    juce::Desktop::getInstance().addGlobalMouseListener (&hygiene);
}

void KavraApplication::shutdown()
{
    juce::Desktop::getInstance().removeGlobalMouseListener (&hygiene);
    // The audio thread lets go of the sequencer before anything it refers to goes.
    model.engine.setInProcessSequencer (nullptr);
    window.reset();
    trackAux.reset();
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

void KavraApplication::ButtonFocusHygiene::mouseUp (const juce::MouseEvent&)
{
    // One message later, so that the button's own click handling has finished first.
    juce::MessageManager::callAsync (
        []
        {
            auto* focused = juce::Component::getCurrentlyFocusedComponent();
            if (dynamic_cast<juce::Button*> (focused) != nullptr)
                focused->giveAwayKeyboardFocus();
        });
}
