/*
 * Tests the main window on the test display. One fixture builds a model, a sequencer-to-rack
 * bridge, a SeqTrackAux over the project's rack and the window, then tears them down in the
 * reverse order. The transport state is read by running one block of the bridge and reading its
 * snapshot, so press() counts a toggle only when playing flips across a single keyPressed call.
 * Focus is taken by pumping messages until the component reports it, because the window must first
 * come to the front.
 */
#include "MainComponent.h"
#include "MainWindow.h"
#include "TestSupport.h"
#include "studio/SeqTrackAux.h"

#include <gtest/gtest.h>

#include <memory>

// The real window on the test display (Xvfb): its title and size, the Space key and the focus
// hygiene after button clicks.
namespace
{
using testsupport::pumpPendingMessages;
using testsupport::TempHome;

class MainWindowTest : public TempHome
{
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        model = std::make_unique<AppModel>();
        // The aux is built on the fixture's bridge and the project's rack, and its callback taking
        // a double does nothing here.
        aux = std::make_unique<kavra::studio::SeqTrackAux> (bridge, model->project.project.rack,
                                                            [] (double) {});
        // Built after the aux, because the window takes the aux's raw pointer.
        window = std::make_unique<KavraApplication::MainWindow> ("Kavra", *model, aux.get(),
                                                                 nullptr, nullptr);
    }

    // Runs one block of the (unattached) bridge, as the audio thread would, and reports whether
    // the engine's transport plays.
    bool playing()
    {
        juce::MidiBuffer midi;
        // One block of 256 samples at 48000 Hz, which is enough to carry out any pending transport
        // change; the MIDI it produces is discarded.
        bridge.produceBlock (midi, 256, 48000.0);
        return bridge.readSnapshot().playing != 0;
    }

    // Presses the key on the window; counts a toggle when the transport changed.
    bool press (const juce::KeyPress& key)
    {
        const bool before = playing();
        const bool handled = window->keyPressed (key);
        // playing() runs a block itself, so each press advances the bridge by two blocks, one on
        // each side of the key.
        toggles += playing() != before ? 1 : 0;
        return handled;
    }

    void TearDown() override
    {
        // The window goes first, and its pending messages are pumped while the aux and model still
        // exist, so nothing it queued runs against freed objects.
        window.reset();
        pumpPendingMessages();
        aux.reset();
        model.reset();
        TempHome::TearDown();
    }

    // Focuses the component the way a click would, waiting for the window to get the focus.
    testing::AssertionResult focus (juce::Component& c)
    {
        window->toFront (true);
        return quor::testing::waitWhilePumping ("the window to give its component the focus",
                                                [&c]
                                                {
                                                    // Grabbing inside the wait loop retries until the
                                                    // window really holds the focus;
                                                    // hasKeyboardFocus(false) checks the component
                                                    // itself and not its children.
                                                    c.grabKeyboardFocus();
                                                    return c.hasKeyboardFocus (false);
                                                });
    }

    MainComponent& content()
    {
        // Dereferenced without a check; the first test asserts that the content is a
        // MainComponent.
        return *dynamic_cast<MainComponent*> (window->getContentComponent());
    }

    kavra::studio::SeqToRackSource bridge;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<kavra::studio::SeqTrackAux> aux;
    std::unique_ptr<KavraApplication::MainWindow> window;
    int toggles = 0;
};

TEST_F (MainWindowTest, IsTheKavraWindowAt1100By680WithTheMainComponent)
{
    EXPECT_EQ (window->getName(), "Kavra");
    EXPECT_TRUE (window->isOnDesktop());
    EXPECT_TRUE (window->isVisible());
    ASSERT_NE (dynamic_cast<MainComponent*> (window->getContentComponent()), nullptr);
    EXPECT_EQ (window->getContentComponent()->getWidth(), 1100);
    EXPECT_EQ (window->getContentComponent()->getHeight(), 680);
    EXPECT_TRUE (window->isResizable());
}

TEST_F (MainWindowTest, SpaceTogglesTheTransportOnlyBareAndOutsideTextEditors)
{
    const auto space = juce::KeyPress (juce::KeyPress::spaceKey);
    const struct
    {
        const char* name;
        juce::KeyPress key;
        bool toggles;
    } keys[] = {
        { "Space", space, true },
        { "Shift+Space",
          juce::KeyPress (juce::KeyPress::spaceKey, juce::ModifierKeys::shiftModifier, 0), false },
        { "Cmd+Space",
          juce::KeyPress (juce::KeyPress::spaceKey, juce::ModifierKeys::commandModifier, 0),
          false },
        { "Return", juce::KeyPress (juce::KeyPress::returnKey), false },
    };
    for (const auto& k : keys)
    {
        SCOPED_TRACE (k.name);
        toggles = 0;
        // press returns whether keyPressed consumed the key: bare Space must be consumed and
        // toggle exactly once, and every other key must be passed on with no toggle.
        EXPECT_EQ (press (k.key), k.toggles);
        EXPECT_EQ (toggles, k.toggles ? 1 : 0);
    }

    // A text editor (or anything inside one) holding the focus keeps Space for typing.
    juce::TextEditor editor;
    juce::Label inside;
    // A focusable child inside the editor checks that the window looks up the parents of the
    // focused component, not only the component itself.
    editor.addAndMakeVisible (inside);
    inside.setWantsKeyboardFocus (true);
    editor.setBounds (200, 200, 200, 30);
    inside.setBounds (0, 0, 50, 30);
    content().addAndMakeVisible (editor);
    for (juce::Component* focused :
         { static_cast<juce::Component*> (&editor), static_cast<juce::Component*> (&inside) })
    {
        ASSERT_TRUE (focus (*focused));
        toggles = 0;
        EXPECT_FALSE (press (space));
        EXPECT_EQ (toggles, 0);
    }
    // Removed before the locals go out of scope, so the content is not left holding a destroyed
    // child.
    content().removeChildComponent (&editor);
}

TEST_F (MainWindowTest, SpaceDoesNothingWhileAModalComponentIsUp)
{
    juce::Component modal;
    modal.setBounds (0, 0, 100, 100);
    content().addAndMakeVisible (modal);
    // Passing false means the modal component is not asked to take the focus, so only the modal
    // state itself blocks Space.
    modal.enterModalState (false);
    EXPECT_FALSE (press (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_EQ (toggles, 0);
    modal.exitModalState (0);
    // Lets the modal exit finish before the next press, which must toggle again.
    pumpPendingMessages();
    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_EQ (toggles, 1);
}

TEST_F (MainWindowTest, AClickedButtonGivesUpTheFocusButATextEditorKeepsIt)
{
    KavraApplication::ButtonFocusHygiene hygiene;
    juce::TextButton button ("Press");
    juce::TextEditor editor;
    button.setBounds (100, 100, 80, 30);
    editor.setBounds (100, 200, 200, 30);
    content().addAndMakeVisible (button);
    content().addAndMakeVisible (editor);
    const auto click = [&] (juce::Component& target)
    {
        // A synthetic mouse-up whose event and originator components are both the target, passed
        // straight to the hygiene object without a real click.
        const juce::MouseEvent up (juce::Desktop::getInstance().getMainMouseSource(), {}, {},
                                   juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                   &target, &target, juce::Time::getCurrentTime(), {},
                                   juce::Time::getCurrentTime(), 1, false);
        hygiene.mouseUp (up);
    };

    ASSERT_TRUE (focus (button));
    click (button);
    // The button keeps the focus until the queue is pumped, because the hygiene gives it up
    // through a posted message.
    EXPECT_TRUE (button.hasKeyboardFocus (false)); // only one message later
    pumpPendingMessages();
    EXPECT_FALSE (button.hasKeyboardFocus (false));

    ASSERT_TRUE (focus (editor));
    click (editor);
    pumpPendingMessages();
    // A text editor keeps the focus after a click, even with the messages pumped.
    EXPECT_TRUE (editor.hasKeyboardFocus (false));

    content().removeChildComponent (&button);
    content().removeChildComponent (&editor);
}
} // namespace
