// The bridge's hand-overs between two real threads: one runs blocks as the audio thread does,
// the other posts events, requests tempo and reads snapshots as the interface does. Built with
// -DKAVRA_SANITIZE=thread (scripts/run-tsan.sh), ThreadSanitizer checks every exchange.

#include "studio/SeqToRackSource.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{

constexpr int kBlocks = 20000;

} // namespace

TEST (BridgeThreads, EveryPostedEventArrivesInOrderWhileBlocksRunAndSnapshotsAreRead)
{
    kavra::studio::SeqToRackSource bridge;
    std::atomic<bool> done{ false };

    std::thread audio (
        [&]
        {
            juce::MidiBuffer midi;
            midi.ensureSize ((size_t) kavra::studio::SeqToRackSource::kMidiBytesPerBlock);
            for (int b = 0; b < kBlocks; ++b)
            {
                midi.clear();
                bridge.produceBlock (midi, 64, 48000.0);
            }
            done = true;
        });

    // Turn steps on and play, then keep selecting tracks: never more than the ring holds, so no
    // event is dropped and the last one posted must be the last one applied.
    for (int t = 0; t < quor::kTrackCount; ++t)
    {
        bridge.post ({ quor::event::Button, t, 0.0f });
        bridge.post ({ quor::event::ToggleStep, t, 0.0f });
    }
    bridge.post ({ quor::event::Play, 0, 0.0f });

    int posted = 0;
    int lastTrack = 0;
    int tempoSeen = 0;
    while (!done)
    {
        if (bridge.waitingEvents() < 200)
        {
            lastTrack = posted++ % quor::kTrackCount;
            bridge.post ({ quor::event::Button, lastTrack, 0.0f });
        }
        if (posted % 97 == 0)
            bridge.requestTempo (60 + posted % 200);
        const auto& snapshot = bridge.readSnapshot();
        EXPECT_GE (snapshot.tempo, 60.0);
        EXPECT_LE (snapshot.tempo, 300.0);
        tempoSeen += snapshot.tempo != 120.0 ? 1 : 0;
        std::this_thread::yield();
    }
    audio.join();

    // The audio thread has stopped: run blocks here until the ring is empty.
    juce::MidiBuffer midi;
    midi.ensureSize ((size_t) kavra::studio::SeqToRackSource::kMidiBytesPerBlock);
    while (bridge.waitingEvents() > 0)
        bridge.produceBlock (midi, 64, 48000.0);
    midi.clear();
    bridge.produceBlock (midi, 64, 48000.0);

    const auto& last = bridge.readSnapshot();
    EXPECT_GT (posted, 100);
    EXPECT_GT (tempoSeen, 0);
    EXPECT_EQ (last.selectedTrack, lastTrack);
    EXPECT_EQ (last.playing, 1);
}
