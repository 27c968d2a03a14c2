#pragma once

// PLAY/STOP and the tempo of the built-in sequencer. The button starts or stops the transport;
// dragging the tempo label up raises the tempo by 1 bpm per 4 pixels (down lowers it), clamped
// to 30..300, and sends it both to the sequencer and to whoever listens to onTempo. The strip
// shows what the engine snapshot says, except while the pointer rests on or drags the tempo.
// Message thread only; the bridge outlives the strip.

#include "studio/SeqToRackSource.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace kavra::studio
{
class TransportStrip : public juce::Component
{
public:
    static constexpr int kMinTempo = 30;
    static constexpr int kMaxTempo = 300;
    static constexpr int kPixelsPerBpm = 4;

    TransportStrip (SeqToRackSource& bridge, std::function<void (double)> onTempo,
                    std::function<void()> onToggle);
    ~TransportStrip() override;

    // Shows the snapshot's transport state and (unless the pointer is on the tempo) its tempo.
    void update (bool playing, double tempo);

    // Clamps bpm to 30..300, shows it and sends it to the sequencer and to onTempo.
    void applyTempo (int bpm);

    // The tempo a vertical drag of dy pixels (down positive) from startTempo gives, clamped.
    static int draggedTempo (int startTempo, int dy);

    bool isPlaying() const { return playing; }
    int currentTempo() const { return tempo; }
    juce::TextButton& playButton() { return button; }
    juce::Label& tempoLabel() { return label; }
    // The listener on the tempo label that turns vertical drags into tempo changes.
    juce::MouseListener& tempoDragListener() { return tempoDrag; }

    std::function<void (double)> onTempo;
    std::function<void()> onToggle;

    void resized() override;

private:
    struct TempoDrag : juce::MouseListener
    {
        explicit TempoDrag (TransportStrip& s)
            : strip (s)
        {
        }
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent& e) override;
        TransportStrip& strip;
    };

    void buttonClicked();

    SeqToRackSource& bridge;
    juce::TextButton button{ "PLAY" };
    juce::Label label;
    bool playing = false;
    int tempo = 120;
    int dragStartTempo = 120;
    TempoDrag tempoDrag{ *this };
};
} // namespace kavra::studio
