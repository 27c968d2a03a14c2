#pragma once

#include "AppModel.h"
#include "InstanceLock.h"
#include "quor/ui/AppLookAndFeel.h"
#include "studio/KavraRailModel.h"
#include "studio/SeqToRackSource.h"
#include "studio/SeqTrackAux.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The application object. Its members come to life in declaration order and go in reverse:
// the look and feel, the sequencer bridge, the model (whose construction starts audio, so audio
// runs before any window exists) and, from initialise() on, the sequencer track aid, the rail
// model and the main window. initialise() attaches
// what the window needs and opens it; shutdown() detaches and closes in the opposite order.
// Quitting neither saves the set nor asks about unsaved changes: a set is saved only by the
// explicit save actions.
//
// Message thread only. One instance per user (per HOME, see InstanceLock): a second launch by
// the same user ends at once with status 0 and leaves the running one alone.
class KavraApplication final : public juce::JUCEApplication
{
public:
    class MainWindow;

    // Takes keyboard focus away from a button one message after every click, so that keys go
    // to the main window (Space) instead of clicking the button again (Return).
    class ButtonFocusHygiene final : public juce::MouseListener
    {
    public:
        void mouseUp (const juce::MouseEvent& event) override;
    };

    KavraApplication();
    ~KavraApplication() override;

    const juce::String getApplicationName() override { return "Kavra"; }
    const juce::String getApplicationVersion() override { return "0.2.0"; }
    // JUCE's own lock is machine-wide; Kavra's follows HOME and is taken in initialise().
    bool moreThanOneInstanceAllowed() override { return true; }
    void initialise (const juce::String& commandLine) override;
    void shutdown() override;

    AppModel& appModel() noexcept { return model; }
    MainWindow* mainWindow() const noexcept { return window.get(); }

private:
    // True when this process may run: it holds the instance lock, or the lock cannot be kept
    // at all (then it runs and says so in the log).
    bool takeInstanceLock();

    std::unique_ptr<InstanceLock> instanceLock;
    quor::ui::AppLookAndFeel lookAndFeel;
    kavra::studio::SeqToRackSource source;
    AppModel model;
    std::unique_ptr<kavra::studio::SeqTrackAux> trackAux;
    std::unique_ptr<kavra::studio::KavraRailModel> rail;
    ButtonFocusHygiene hygiene;
    std::unique_ptr<MainWindow> window;
};
