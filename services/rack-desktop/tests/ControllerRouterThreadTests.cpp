#include "RouterTestSupport.h"
#include "TestSupport.h"

#include <atomic>
#include <thread>

// One thread feeds a router as JUCE's MIDI input thread does while this thread, the message
// thread, runs the posted flushes and pulls the keyboard collector as the audio thread would.
// Run under ThreadSanitizer (KAVRA_SANITIZE=thread) this is the check of the hand-over; in any
// build it shows that nothing is lost while the rings stay below their capacity.

using namespace testsupport;
using quor::app::ControllerRouter;

namespace
{
constexpr int kDevice = 0;

struct Expected
{
    std::vector<Action> discrete, continuous;
    int forwarded = 0;
};

// The sequence the producer sends: pad presses (discrete), encoder moves (continuous) and
// keyboard notes (forwarded), interleaved.
std::vector<juce::MidiMessage> makeTraffic (int count, Expected& expected)
{
    const auto& bindings = quor::app::miniLab3Profile().bindings;
    std::vector<juce::MidiMessage> traffic;
    for (int k = 0; k < count; ++k)
    {
        const int value = 1 + k % 127;
        switch (k % 3)
        {
            case 0:
                traffic.push_back (noteOn (10, 36 + k % 16, value));
                expected.discrete.push_back ({ kDevice, k % 16, 0, 2, 0, k % 16, value });
                break;
            case 1:
            {
                const int binding = 16 + k % 12;
                const auto& b = bindings[(size_t) binding];
                traffic.push_back (controller (1, b.number, value));
                expected.continuous.push_back (
                    { kDevice, binding, b.action, 0, 0, b.target, value });
                break;
            }
            default:
                traffic.push_back (noteOn (1, 60, value));
                ++expected.forwarded;
                break;
        }
    }
    return traffic;
}
} // namespace

TEST (RouterThreads, AMidiThreadFeedsWhileTheMessageThreadDrainsAndNothingIsLost)
{
    constexpr int kMessages = 30000;
    Expected expected;
    const auto traffic = makeTraffic (kMessages, expected);

    quor::host::MidiCollector collector;
    collector.reset (48000.0);

    std::vector<Action> discrete, continuous;
    std::atomic<int> deliveredDiscrete{ 0 }, deliveredContinuous{ 0 };

    auto router = ControllerRouter::create (kDevice, &quor::app::miniLab3Profile());
    router->setFallThrough (&collector);
    router->setHandler (
        [&] (const Action& a)
        {
            if (a.actionType == 0)
            {
                discrete.push_back (a);
                deliveredDiscrete.fetch_add (1);
            }
            else
            {
                continuous.push_back (a);
                deliveredContinuous.fetch_add (1);
            }
        });

    // The producer keeps what waits in each ring below its capacity, so that nothing may be
    // dropped; it never waits on a lock of the router.
    std::atomic<bool> producerDone{ false };
    std::thread midiThread (
        [&]
        {
            int sentDiscrete = 0, sentContinuous = 0;
            for (size_t k = 0; k < traffic.size(); ++k)
            {
                while (sentDiscrete - deliveredDiscrete.load() >= 100 ||
                       sentContinuous - deliveredContinuous.load() >= 500)
                    std::this_thread::yield();

                router->handleIncomingMidiMessage (nullptr, stamped (traffic[k]));
                sentDiscrete += k % 3 == 0 ? 1 : 0;
                sentContinuous += k % 3 == 1 ? 1 : 0;
            }
            producerDone = true;
        });

    int forwarded = 0;
    const bool finished = pumpMessagesUntil (
        [&]
        {
            forwarded += (int) takeAll (collector).size();
            return producerDone.load() &&
                   deliveredDiscrete.load() == (int) expected.discrete.size() &&
                   deliveredContinuous.load() == (int) expected.continuous.size();
        },
        120000);
    midiThread.join();
    forwarded += (int) takeAll (collector).size();

    ASSERT_TRUE (finished) << deliveredDiscrete.load() << " discrete and "
                           << deliveredContinuous.load() << " continuous delivered";
    EXPECT_TRUE (discrete == expected.discrete);
    EXPECT_TRUE (continuous == expected.continuous);
    EXPECT_EQ (forwarded, expected.forwarded);

    pumpPendingMessages();
    EXPECT_FALSE (router->isFlushPending());
}

TEST (RouterThreads, SwappingTheCollectorWhileMessagesArriveIsSafe)
{
    // The engine points the router at its keyboard collector from the message thread while the
    // MIDI thread reads it once per message.
    quor::host::MidiCollector first, second;
    first.reset (48000.0);
    second.reset (48000.0);

    auto router = ControllerRouter::create (kDevice, &quor::app::miniLab3Profile());
    router->setFallThrough (&first);

    std::atomic<bool> stop{ false };
    std::atomic<int> sent{ 0 };
    std::thread midiThread (
        [&]
        {
            while (!stop.load())
            {
                router->handleIncomingMidiMessage (nullptr, stamped (noteOn (1, 60, 100)));
                sent.fetch_add (1);
            }
        });

    int received = 0;
    for (int i = 0; i < 2000; ++i)
    {
        router->setFallThrough (i % 2 == 0 ? &second : &first);
        received += (int) takeAll (first).size() + (int) takeAll (second).size();
    }
    stop = true;
    midiThread.join();
    received += (int) takeAll (first).size() + (int) takeAll (second).size();

    EXPECT_EQ (received, sent.load());
}
