#pragma once

#include "KavraApplication.h"
#include "XEventQueueWake.h"

namespace kavra::rack::ui
{
class RailModel;
} // namespace kavra::rack::ui
namespace kavra::studio
{
class SeqTrackAux;
} // namespace kavra::studio

// The application's one document window, titled "Kavra" and centred at 1100 x 680, with the
// main component as its content. Closing it quits the application (nothing is saved, nothing
// asks). With nothing focused inside it, keys come here: Space without modifiers toggles the
// sequencer transport unless a modal component is up or a text editor holds the focus.
//
// Message thread only.
class KavraApplication::MainWindow final : public juce::DocumentWindow
{
public:
    static constexpr int kWidth = 1100;
    static constexpr int kHeight = 680;

    // trackAux, rail and globalStrip may be null; without a track aid Space does nothing here.
    MainWindow (const juce::String& title, AppModel& model, kavra::studio::SeqTrackAux* trackAux,
                kavra::rack::ui::RailModel* rail, juce::Component* globalStrip);

    bool keyPressed (const juce::KeyPress& key) override;
    void closeButtonPressed() override;

    // True when the key is a bare Space that should toggle the transport now: no modal
    // component is up and no text editor holds the focus (directly or around the focus).
    static bool isTransportKey (const juce::KeyPress& key);

private:
    kavra::studio::SeqTrackAux* trackAux = nullptr;
    // A close request that came while Kavra was busy starting is acted on all the same.
    XEventQueueWake queueWake{ *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
};
