/*
 * Tests ControllerRouter, which turns MIDI matching a binding of its profile into Actions queued
 * by kind and handed to a handler when flush runs, while unmatched MIDI goes in order to the
 * fall-through MidiCollector. The Router fixture builds each router with kDevice, a handler that
 * appends to delivered, and the fixture's collector. flushed() calls flush directly and returns
 * what it delivered. Other tests pump the message loop instead, so that the flush the router posts
 * runs as it would in the application. TearDown pumps once more before the fixture's members go.
 */
#include "RouterTestSupport.h"
#include "TestSupport.h"

#include <gmock/gmock.h>

#include <set>

using namespace testsupport;
using quor::app::ControllerRouter;
using quor::controller::ControllerProfile;
namespace mt = quor::controller::message_type;

namespace
{
// Every expected Action carries this as deviceIndex, so a router that lost its index would fail
// every comparison.
constexpr int kDevice = 3;

std::string describe (const Action& a)
{
    // The fields are printed in the order of the Action aggregates below, so a failing expectation
    // can be read against the expected braces.
    return "{" + std::to_string (a.deviceIndex) + ", " + std::to_string (a.bindingIndex) + ", " +
           std::to_string (a.actionType) + ", " + std::to_string (a.extra) + ", " +
           std::to_string (a.valueMode) + ", " + std::to_string (a.target) + ", " +
           std::to_string (a.value) + "}";
}

class Router : public testing::Test
{
protected:
    // The collector is reset before each test so that takeAll sees only messages fed in that test.
    void SetUp() override { collector.reset (48000.0); }

    void TearDown() override { pumpPendingMessages(); }

    std::shared_ptr<ControllerRouter> makeRouter (const ControllerProfile* profile)
    {
        auto r = ControllerRouter::create (kDevice, profile);
        // The handler captures this, so a router must not flush after the fixture is gone.
        // TearDown's pump runs any posted flush first.
        r->setHandler ([this] (const Action& a) { delivered.push_back (a); });
        r->setFallThrough (&collector);
        return r;
    }

    void feed (ControllerRouter& r, const juce::MidiMessage& m)
    {
        r.handleIncomingMidiMessage (nullptr, stamped (m));
    }

    // Runs the flush directly, as the posted call would on the message thread.
    std::vector<Action> flushed (ControllerRouter& r)
    {
        r.flush();
        // std::exchange hands back the delivered actions and leaves delivered empty, so each call
        // reports only what that one flush produced.
        return std::exchange (delivered, {});
    }

    quor::host::MidiCollector collector;
    std::vector<Action> delivered;
};

// The message a binding listens to, carrying the value.
juce::MidiMessage messageFor (const quor::controller::ControlBinding& b, int value)
{
    // Note bindings are driven with a note-on whose velocity is the value. For value 0 this is the
    // velocity-0 form of a release.
    return b.messageType == mt::kNote ? noteOn (b.channel, b.number, value)
                                      : controller (b.channel, b.number, value);
}

struct ProfileCase
{
    const char* name;
    const ControllerProfile& profile;
    std::set<int> firesOnZero; // binding indices that also act on value 0
};
} // namespace

// Every binding of both factory profiles: the press becomes its action with the binding's
// fields; value 0 acts only for continuous controls and fire-on-zero buttons; releases of
// pads are swallowed; nothing matched reaches the keyboard collector.
TEST_F (Router, EveryFactoryBindingTurnsItsMessageIntoItsAction)
{
    // MiniLab 3 bindings 16 to 27, twelve in all, are the continuous ones. All 24 Launch Control
    // XL 3 bindings act on zero.
    std::set<int> miniLabFaders, allOfThem;
    for (int i = 16; i < 28; ++i)
        miniLabFaders.insert (i); // encoders and faders are continuous
    for (int i = 0; i < 24; ++i)
        allOfThem.insert (i); // encoder rows are continuous, the buttons fire on zero

    const ProfileCase cases[] = {
        { "MiniLab 3", quor::app::miniLab3Profile(), miniLabFaders },
        { "Launch Control XL 3", quor::app::launchControlXl3Profile(), allOfThem },
    };

    for (const auto& c : cases)
    {
        auto router = makeRouter (&c.profile);
        for (int i = 0; i < (int) c.profile.bindings.size(); ++i)
        {
            const auto& b = c.profile.bindings[(size_t) i];
            SCOPED_TRACE (std::string (c.name) + " binding " + std::to_string (i));

            feed (*router, messageFor (b, 90));
            // The expected press copies the binding's own fields, with i as bindingIndex and 90 as
            // value. valueMode is cast to int to match Action's field.
            const Action press{ kDevice, i, b.action, b.extra, (int) b.valueMode, b.target, 90 };
            auto out = flushed (*router);
            ASSERT_EQ (out.size(), 1u);
            EXPECT_EQ (out[0], press) << describe (out[0]);

            feed (*router, messageFor (b, 0));
            out = flushed (*router);
            // Only indices in firesOnZero may act on 0; every other binding must swallow the zero
            // without playing it.
            if (c.firesOnZero.count (i) != 0)
            {
                auto zero = press;
                zero.value = 0;
                ASSERT_EQ (out.size(), 1u);
                EXPECT_EQ (out[0], zero) << describe (out[0]);
            }
            else
            {
                EXPECT_TRUE (out.empty());
            }

            if (b.messageType == mt::kNote)
            {
                // A true note-off with release velocity 64 must also be swallowed, so a release
                // never acts whatever its velocity.
                feed (*router, juce::MidiMessage::noteOff (b.channel, b.number, (juce::uint8) 64));
                EXPECT_TRUE (flushed (*router).empty()) << "a pad release made an action";
            }

            // Checked after every binding, so any single matched message that leaked to the
            // keyboard is caught with its binding index in the trace.
            EXPECT_TRUE (takeAll (collector).empty()) << "a matched message reached the keyboard";
        }
    }
}

TEST_F (Router, MiniLabPadsAndEncodersBecomeActionsAndLeaveTheKeyboardAlone)
{
    auto router = makeRouter (&quor::app::miniLab3Profile());

    feed (*router, noteOn (10, 40, 90));
    // Pad notes start at 36 on channel 10, so note 40 is binding 40 - 36 = 4, with target 4 and
    // extra 2.
    EXPECT_THAT (flushed (*router), testing::ElementsAre (Action{ kDevice, 4, 0, 2, 0, 4, 90 }));

    feed (*router, juce::MidiMessage::noteOff (10, 40));
    // Both forms of a pad release, note-off and note-on with velocity 0, are swallowed and never
    // played.
    feed (*router, noteOn (10, 40, 0));
    EXPECT_TRUE (flushed (*router).empty());
    EXPECT_TRUE (takeAll (collector).empty());

    feed (*router, noteOn (1, 40, 90)); // the same note on the keyboard's channel plays
    // Controller 86 on channel 1 is binding 16, the first continuous control. It acts even at
    // value 0, giving value 0 with target 0.
    feed (*router, controller (1, 86, 0));
    EXPECT_THAT (flushed (*router), testing::ElementsAre (Action{ kDevice, 16, 1, 0, 0, 0, 0 }));
    const auto played = takeAll (collector);
    ASSERT_EQ (played.size(), 1u);
    EXPECT_TRUE (played[0].isNoteOn());
    EXPECT_EQ (played[0].getNoteNumber(), 40);
    EXPECT_EQ (played[0].getChannel(), 1);
}

TEST_F (Router, UnmatchedMessagesReachTheKeyboardCollectorInOrder)
{
    struct Case
    {
        const char* name;
        const ControllerProfile* profile;
    };
    const Case cases[] = {
        { "Launch Control XL 3", &quor::app::launchControlXl3Profile() },
        { "MiniLab 3", &quor::app::miniLab3Profile() },
        { "no profile", nullptr },
    };
    // Each message differs from a bound one only by type or channel, so a router matching on
    // number alone would wrongly catch it.
    const juce::MidiMessage unmatched[] = {
        juce::MidiMessage::pitchWheel (1, 9000),
        juce::MidiMessage::channelPressureChange (1, 70),
        juce::MidiMessage::aftertouchChange (10, 40, 50),
        juce::MidiMessage::programChange (1, 5),
        noteOn (2, 40, 100),                 // a pad note on another channel
        controller (2, 86, 64),              // an encoder number on another channel
        controller (1, 1, 64),               // the mod wheel
        juce::MidiMessage::noteOff (11, 40), // a pad release on another channel
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto router = makeRouter (c.profile);
        for (const auto& m : unmatched)
            feed (*router, m);

        EXPECT_TRUE (flushed (*router).empty());
        // A message that only falls through must not post a flush.
        EXPECT_FALSE (router->isFlushPending()) << "a fall-through posted a flush";
        const auto played = takeAll (collector);
        ASSERT_EQ (played.size(), std::size (unmatched));
        for (size_t i = 0; i < played.size(); ++i)
            EXPECT_EQ (played[i].getDescription(), unmatched[i].getDescription());
    }
}

TEST_F (Router, WithoutAProfileEvenControllerMessagesAndPadNotesArePlayed)
{
    auto router = makeRouter (nullptr);
    feed (*router, controller (1, 86, 20));
    feed (*router, noteOn (10, 40, 90));
    EXPECT_TRUE (flushed (*router).empty());
    EXPECT_EQ (takeAll (collector).size(), 2u);
}

TEST_F (Router, WithoutACollectorUnmatchedMessagesAreDropped)
{
    auto router = makeRouter (&quor::app::miniLab3Profile());
    // With no collector, the keyboard note 60 is dropped, while the pad note 36 still gives its
    // one action.
    router->setFallThrough (nullptr);
    feed (*router, noteOn (1, 60, 100));
    feed (*router, noteOn (10, 36, 100));
    EXPECT_EQ (flushed (*router).size(), 1u);
    EXPECT_TRUE (takeAll (collector).empty());
}

TEST_F (Router, TheFirstMatchingBindingWinsAndDiscreteZeroWithoutFireOnZeroIsSwallowed)
{
    ControllerProfile profile;
    // Two bindings on the same controller: only the first one in list order acts.
    profile.bindings.push_back ({ .messageType = mt::kController,
                                  .channel = 3,
                                  .number = 20,
                                  .action = 8,
                                  .extra = 2,
                                  .target = 0 });
    // The second binding listens to the same channel and number but fires on zero. It serves to
    // show it is never reached.
    profile.bindings.push_back ({ .messageType = mt::kController,
                                  .channel = 3,
                                  .number = 20,
                                  .action = 9,
                                  .extra = 2,
                                  .target = 0,
                                  .fireOnZero = true });
    auto router = makeRouter (&profile);

    feed (*router, controller (3, 20, 127));
    feed (*router, controller (3, 20, 0)); // a button release: no action, not played
    // Both messages match binding 0 first. The 127 acts, and the 0 is swallowed because binding 0
    // lacks fireOnZero, even though binding 1 would have acted on it.
    EXPECT_THAT (flushed (*router), testing::ElementsAre (Action{ kDevice, 0, 8, 2, 0, 0, 127 }));
    EXPECT_TRUE (takeAll (collector).empty());
}

TEST_F (Router, DiscreteActionsAreDeliveredBeforeContinuousOnesEachInArrivalOrder)
{
    auto router = makeRouter (&quor::app::launchControlXl3Profile());
    feed (*router, controller (1, 13, 10));  // encoder row 1, first
    feed (*router, controller (1, 38, 127)); // next track
    feed (*router, controller (1, 21, 20));  // encoder row 2, first
    feed (*router, controller (1, 41, 0));   // mute, on release
    feed (*router, controller (1, 13, 11));

    // The discrete actions come first in arrival order: controller 38 is binding 17 and controller
    // 41 is binding 20, which acts on its 0. The continuous actions follow in arrival order:
    // bindings 0, 8, 0.
    EXPECT_THAT (flushed (*router), testing::ElementsAre (Action{ kDevice, 17, 4, 2, 0, 0, 127 },
                                                          Action{ kDevice, 20, 8, 2, 0, 0, 0 },
                                                          Action{ kDevice, 0, 1, 0, 0, 0, 10 },
                                                          Action{ kDevice, 8, 2, 0, 0, 0, 20 },
                                                          Action{ kDevice, 0, 1, 0, 0, 0, 11 }));
}

TEST_F (Router, FullRingsDropNewActionsAndOneFlushDeliversTheRestInOrder)
{
    auto router = makeRouter (&quor::app::miniLab3Profile());
    // Runs anything already posted, so the only call that can run later is the one this burst
    // posts.
    pumpPendingMessages();

    // 600 encoder movements and 200 pad presses arrive before the message thread runs.
    std::vector<Action> sentContinuous, sentDiscrete;
    for (int k = 0; k < 600; ++k)
    {
        const int encoder = k % 8;
        // Values cycle through 0 to 127. For example k = 20 gives 140 % 128 = 12.
        const int value = (k * 7) % 128;
        feed (*router,
              controller (1, quor::app::miniLab3Profile().bindings[16 + (size_t) encoder].number,
                          value));
        sentContinuous.push_back ({ kDevice, 16 + encoder, 1, 0, 0, encoder, value });
        // It stays pending after the first feed: one posted call serves the whole burst.
        EXPECT_TRUE (router->isFlushPending());
    }
    for (int k = 0; k < 200; ++k)
    {
        // Notes 36 to 51 map to bindings 0 to 15. Velocities run 1 to 127, never 0, so each is a
        // press.
        feed (*router, noteOn (10, 36 + k % 16, 1 + k % 127));
        sentDiscrete.push_back ({ kDevice, k % 16, 0, 2, 0, k % 16, 1 + k % 127 });
    }
    EXPECT_TRUE (takeAll (collector).empty());

    // The one posted call runs on the message loop.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return !router->isFlushPending(); }));
    pumpPendingMessages();

    // Only the first 127 discrete and the first 511 continuous actions survive; later ones were
    // dropped when the rings were full. Discrete actions still lead.
    std::vector<Action> expected (sentDiscrete.begin(), sentDiscrete.begin() + 127);
    expected.insert (expected.end(), sentContinuous.begin(), sentContinuous.begin() + 511);
    ASSERT_EQ (delivered.size(), expected.size());
    EXPECT_TRUE (delivered == expected);

    // The rings are empty again: new actions get through.
    delivered.clear();
    feed (*router, noteOn (10, 51, 5));
    // Note 51 is binding 51 - 36 = 15. Its arrival shows a new flush is posted once the rings have
    // drained.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return delivered.size() == 1; }));
    EXPECT_EQ (delivered[0], (Action{ kDevice, 15, 0, 2, 0, 15, 5 }));
}

TEST_F (Router, AnActionArrivingDuringAFlushIsDeliveredByANewCall)
{
    auto router = makeRouter (&quor::app::miniLab3Profile());
    bool fedDuringFlush = false;
    router->setHandler (
        [&] (const Action& a)
        {
            delivered.push_back (a);
            // std::exchange makes only the first call feed, so exactly two actions are expected.
            if (!std::exchange (fedDuringFlush, true))
                feed (*router, noteOn (10, 37, 64)); // as if the MIDI thread ran meanwhile
        });

    feed (*router, noteOn (10, 36, 64));
    // Note 37, fed while the first flush was delivering, reaches the handler as binding 1 through
    // a flush posted for it.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return delivered.size() == 2; }));
    EXPECT_EQ (delivered[1].bindingIndex, 1);
}

TEST_F (Router, AnEmptyHandlerDiscardsWhatIsQueued)
{
    auto router = makeRouter (&quor::app::miniLab3Profile());
    router->setHandler ({});
    feed (*router, noteOn (10, 36, 64));
    feed (*router, controller (1, 14, 64));
    pumpPendingMessages();

    router->setHandler ([this] (const Action& a) { delivered.push_back (a); });
    // The pump ran the posted flush with the empty handler, which emptied the queues, so this
    // flush has nothing to deliver.
    router->flush();
    EXPECT_TRUE (delivered.empty());
}

TEST_F (Router, AHandlerMayReplaceItselfWhileItRuns)
{
    auto router = makeRouter (&quor::app::miniLab3Profile());
    int replacementCalls = 0;
    router->setHandler (
        [&] (const Action& a)
        {
            delivered.push_back (a);
            // Each call installs a replacement while the current flush is still delivering.
            router->setHandler ([&] (const Action&) { ++replacementCalls; });
        });

    feed (*router, noteOn (10, 36, 64));
    feed (*router, noteOn (10, 37, 64));
    router->flush(); // this flush keeps the handler it started with
    // Both queued actions reach the first handler, not the replacement.
    EXPECT_EQ (delivered.size(), 2u);

    feed (*router, noteOn (10, 38, 64));
    router->flush();
    // The next flush uses the replacement, which counts the one new action.
    EXPECT_EQ (replacementCalls, 1);
}

TEST_F (Router, ARouterDestroyedWithAFlushPendingIsSkipped)
{
    auto router = makeRouter (&quor::app::miniLab3Profile());
    feed (*router, noteOn (10, 36, 64));
    ASSERT_TRUE (router->isFlushPending());

    // Releasing the last shared_ptr while a flush is posted must not let the posted call reach the
    // handler or the destroyed router.
    router.reset();
    pumpPendingMessages();
    EXPECT_TRUE (delivered.empty());
}
