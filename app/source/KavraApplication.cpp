#include "KavraApplication.h"

#include "MainComponent.h"
#include "MainWindow.h"
#include "SetFolderWriter.h"

#include "hosting/SupportFolders.h"
#include "quor/ui/DisplayRefresh.h"

KavraApplication::KavraApplication() = default;

KavraApplication::~KavraApplication()
{
    window.reset();
    rail.reset();
    trackAux.reset();
}

void KavraApplication::initialise (const juce::String&)
{
    if (!takeInstanceLock())
    {
        setApplicationReturnValue (0);
        quit();
        return;
    }
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    // A save killed last time may have left its copies, or an old set moved aside.
    set_folder_writer::recoverFolder (quor::app::userSetsDir());
    // Before the window exists: it takes its redraw pacing from its display when created.
    quor::ui::assumeRefreshRateWhereUnreported();
    model.engine.setInProcessSequencer (&source);
    trackAux = std::make_unique<kavra::studio::SeqTrackAux> (
        source, model.project.project.rack, [this] (double bpm) { model.engine.setTempo (bpm); });
    rail = std::make_unique<kavra::studio::KavraRailModel> (*trackAux);
    window = std::make_unique<MainWindow> (getApplicationName(), model, trackAux.get(), rail.get(),
                                           &trackAux->transportStrip());
    // A sequencer page's change of the rack (a track chosen, a mute) is applied by the main
    // component and ends in the one refresh.
    const juce::Component::SafePointer<juce::Component> content (window->getContentComponent());
    trackAux->onCommand = [content] (const quor::core::RackCommand& command)
    {
        if (auto* main = dynamic_cast<MainComponent*> (content.getComponent()))
            main->applyCommand (command);
    };
    trackAux->onRackChanged = [content]
    {
        if (auto* main = dynamic_cast<MainComponent*> (content.getComponent()))
            main->refresh();
    };
    juce::Desktop::getInstance().addGlobalMouseListener (&hygiene);
}

bool KavraApplication::takeInstanceLock()
{
    instanceLock = std::make_unique<InstanceLock> (quor::app::supportDir());
    switch (instanceLock->outcome())
    {
        case InstanceLock::Outcome::acquired:
            return true;
        case InstanceLock::Outcome::heldElsewhere:
            juce::Logger::writeToLog ("Kavra is already running for this user: this launch ends.");
            return false;
        case InstanceLock::Outcome::unavailable:
            juce::Logger::writeToLog ("Kavra: cannot open the instance lock " +
                                      instanceLock->file().getFullPathName() +
                                      "; running without it.");
            return true;
    }
    return true;
}

void KavraApplication::shutdown()
{
    juce::Desktop::getInstance().removeGlobalMouseListener (&hygiene);
    // The audio thread lets go of the sequencer before anything it refers to goes.
    model.engine.setInProcessSequencer (nullptr);
    window.reset();
    rail.reset();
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
