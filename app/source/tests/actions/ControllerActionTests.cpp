// Controller actions, driven by MIDI messages fed to a router with a factory profile the way
// the device sends them, and by hand-made actions for the rules no factory control reaches.

#include "ActionsFixture.h"
#include "hosting/ControllerProfiles.h"
#include "hosting/ControllerRouter.h"

namespace
{
using namespace actionstest;
using quor::app::ControllerRouter;
using quor::controller::ControlBinding;
using quor::controller::ControllerProfile;
namespace act = quor::controller::action_type;

// Each test drives main's controller handling either through a real router, whose handler forwards
// every action it emits to main, or by handing main an action built here.
class ControllerActions : public ActionsTest
{
protected:
    void connect (const ControllerProfile& profile)
    {
        // Device index 0 with the given profile; binding and send read the profile through the
        // pointer kept below, so connect must run before them.
        router = ControllerRouter::create (0, &profile);
        router->setHandler ([this] (const ControllerRouter::Action& a)
                            { main->handleControllerAction (a); });
        this->profile = &profile;
    }

    void TearDown() override
    {
        // The router goes first, so its handler, which calls into main, cannot fire once the base
        // teardown runs.
        router.reset();
        ActionsTest::TearDown();
    }

    const ControlBinding& binding (int actionType, int target = 0)
    {
        // The first binding with that action and target; with none, a non-fatal failure is
        // recorded and the profile's first binding is returned so the test can go on.
        for (const auto& b : profile->bindings)
            if (b.action == actionType && b.target == target)
                return b;
        ADD_FAILURE() << "no binding for action " << actionType;
        return profile->bindings.front();
    }

    // One message of the control, as the device sends it, then the posted flush.
    void send (const ControlBinding& b, int value)
    {
        // A note binding sends a note-on whose velocity is the value; any other binding sends a
        // control change carrying the value.
        const auto message =
            b.messageType == quor::controller::message_type::kNote
                ? juce::MidiMessage::noteOn (b.channel, b.number, (juce::uint8) value)
                : juce::MidiMessage::controllerEvent (b.channel, b.number, value);
        router->handleIncomingMidiMessage (nullptr, message);
        // The router applies moves on a posted flush, so messages are pumped until none is
        // pending; only then does the model show the action.
        testsupport::pumpMessagesUntil ([this] { return !router->isFlushPending(); });
    }

    // An action as the router would emit it for device 0, with a value mode for the tests that
    // need one (3 in the encoder tests below).
    static ControllerRouter::Action action (int type, int target = 0, int value = 0,
                                            int valueMode = 0)
    {
        ControllerRouter::Action a;
        a.deviceIndex = 0;
        a.bindingIndex = 99;
        a.actionType = type;
        a.target = target;
        a.value = value;
        a.valueMode = valueMode;
        return a;
    }

    float voiceValue (int t, const std::string& id) { return track (t).voice->parameters[id]; }

    std::shared_ptr<ControllerRouter> router;
    const ControllerProfile* profile = nullptr;
};

// The name becomes the instantiated test's suffix; the profile comes from a function returning a
// reference.
struct ProfileCase
{
    const char* name;
    const ControllerProfile& (*profile)();
};

class FactoryProfile
    : public ControllerActions
    , public testing::WithParamInterface<ProfileCase>
{
protected:
    // The base SetUp has created main by now, which the router's handler needs.
    void SetUp() override
    {
        ControllerActions::SetUp();
        connect (GetParam().profile());
    }
};

// A fader or encoder moved for the first time only picks the control up; the next movement
// moves the parameter, by the control's share of its remaining travel.
TEST_P (FactoryProfile, MacroControlsTakeOverSoftlyOnFirstContact)
{
    loadVoice (0);
    loadEffects (0, 1);
    select (0, kVoice);
    for (const int type : { act::kVoiceMacro, act::kEffectMacro })
    {
        SCOPED_TRACE (type);
        // The voice macro works on the voice, the effect macro on the first effect; where is the
        // same slot as the host addresses it.
        auto& slot = type == act::kVoiceMacro ? *track (0).voice : track (0).fx[0];
        const auto where = type == act::kVoiceMacro ? kVoice : fx (0);
        slot.parameters["p1"] = 0.5f;
        const auto& control = binding (type, 1);

        send (control, 0);
        EXPECT_FLOAT_EQ (slot.parameters["p1"], 0.5f) << "first contact";
        // Full travel from 0.5: the control's share is 127/127 of the remaining 0.5, so the
        // parameter reaches 1.0.
        send (control, 127);
        EXPECT_FLOAT_EQ (slot.parameters["p1"], 1.0f);
        // The host's live value, not just the model's, must follow, within 1e-4.
        EXPECT_NEAR (model->host.currentSlotValues (0, where)["p1"], 1.0f, 1e-4f)
            << "the plug-in follows the model";
    }
}

TEST_P (FactoryProfile, DiscreteControlsSelectStepAndToggle)
{
    loadVoice (4);
    for (const auto& b : GetParam().profile().bindings)
    {
        // Faders, encoders and panic are not press-and-check controls, so they are skipped.
        if (act::isContinuous (b.action) || b.action == act::kPanic)
            continue;
        SCOPED_TRACE ("action " + std::to_string (b.action) + " target " +
                      std::to_string (b.target));
        // Track 4 is reselected before each binding, so previous and next are always checked as 3
        // and 5.
        rack().setSelectedTrack (4);
        // A copy taken before the press, so mute and solo can be compared after it.
        const auto before = track (4);
        const int lockBefore = main->midiLock();
        send (b, 100);
        switch (b.action)
        {
            case act::kSelectTrack:
                EXPECT_EQ (rack().selectedTrack(), b.target);
                break;
            case act::kPreviousTrack:
                EXPECT_EQ (rack().selectedTrack(), 3);
                break;
            case act::kNextTrack:
                EXPECT_EQ (rack().selectedTrack(), 5);
                break;
            case act::kToggleMute:
                EXPECT_NE (track (4).muted, before.muted);
                break;
            case act::kToggleSolo:
                EXPECT_NE (track (4).soloed, before.soloed);
                break;
            case act::kToggleMidiLock:
                // Toggling the lock locks track 4 unless it was already locked there, when it
                // releases to -1.
                EXPECT_EQ (main->midiLock(), lockBefore == 4 ? -1 : 4);
                break;
            default:
                // Any other discrete action must leave the selection on track 4.
                EXPECT_EQ (rack().selectedTrack(), 4);
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Both, FactoryProfile,
                          testing::Values (ProfileCase{ "MiniLab3", &quor::app::miniLab3Profile },
                                           ProfileCase{ "LaunchControlXl3",
                                                        &quor::app::launchControlXl3Profile }),
                          [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
TEST_F (ControllerActions, TrackSteppingStopsAtTheEnds)
{
    struct Case
    {
        int from;
        int type;
        int to;
    };
    // Tracks 0 and 15 are the rack's ends: stepping past either leaves the selection where it was.
    for (const auto& c : { Case{ 15, act::kNextTrack, 15 }, Case{ 0, act::kPreviousTrack, 0 },
                           Case{ 7, act::kNextTrack, 8 }, Case{ 7, act::kPreviousTrack, 6 } })
    {
        SCOPED_TRACE (std::to_string (c.from) + " type " + std::to_string (c.type));
        rack().setSelectedTrack (c.from);
        main->handleControllerAction (action (c.type));
        EXPECT_EQ (rack().selectedTrack(), c.to);
    }
}

TEST_F (ControllerActions, SelectTrackIgnoresTargetsOutsideTheRack)
{
    rack().setSelectedTrack (3);
    // 16, -1 and 1000 all fall outside tracks 0 to 15.
    for (const int target : { 16, -1, 1000 })
    {
        main->handleControllerAction (action (act::kSelectTrack, target));
        EXPECT_EQ (rack().selectedTrack(), 3);
    }
}

TEST_F (ControllerActions, SlotSteppingWalksTheRing)
{
    struct Case
    {
        const char* name;
        bool voice;
        int effects;
        int type;
        SlotSelection start;
        std::vector<SlotSelection> walk; // selections after each step
    };
    const std::vector<Case> cases{
        { "voice and two effects", true, 2, act::kNextSlot, kVoice, { fx (0), fx (1), kVoice } },
        { "two effects", false, 2, act::kNextSlot, fx (0), { fx (1), fx (0), fx (1) } },
        { "voice and two effects back",
          true,
          2,
          act::kPreviousSlot,
          kVoice,
          { fx (1), fx (0), kVoice } },
        { "only a voice", true, 0, act::kNextSlot, kVoice, { kVoice, kVoice } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new set per case, so slots from the previous case do not carry over.
        main->doNewSet();
        if (c.voice)
            loadVoice (0);
        for (int i = 0; i < c.effects; ++i)
            track (0).fx.push_back ({});
        select (0, c.start);
        for (const auto& expected : c.walk)
        {
            main->handleControllerAction (action (c.type));
            EXPECT_EQ (track (0).selection, expected);
        }
    }
}

TEST_F (ControllerActions, RelativeEncoderStepsFromTheRememberedValueAndClamps)
{
    loadVoice (0);
    struct Case
    {
        float start;
        int raw;
        float expected;
    };
    // Mode 3 moves by raw minus 64 steps of 1/127 from the current value, clamped to 0..1: 1.0
    // with 70 would be 1.0 + 6/127 and stays 1.0, 0.0 with 60 stays 0.0, and 64 moves nothing.
    for (const auto& c :
         { Case{ 0.5f, 65, 0.5f + 1.0f / 127.0f }, Case{ 0.5f, 63, 0.5f - 1.0f / 127.0f },
           Case{ 1.0f, 70, 1.0f }, Case{ 0.0f, 60, 0.0f }, Case{ 0.3f, 64, 0.3f } })
    {
        SCOPED_TRACE (c.raw);
        track (0).voice->parameters["p2"] = c.start;
        main->handleControllerAction (action (act::kVoiceMacro, 2, c.raw, 3));
        EXPECT_NEAR (voiceValue (0, "p2"), c.expected, 1e-6f);
    }
}

TEST_F (ControllerActions, MacroMovesFollowTheKeyboardLockAndItsOwnSelection)
{
    loadVoice (4);
    loadEffects (4, 2);
    loadVoice (1);
    select (4, fx (1));
    // Track 4 is the selected track here, so the keyboard lock lands on it.
    main->doToggleMidiLock();
    ASSERT_EQ (main->midiLock(), 4);
    select (1, kVoice);

    track (4).fx[1].parameters["p0"] = 0.2f;
    track (1).voice->parameters["p0"] = 0.2f;
    // Raw 70 in mode 3 is 6 steps: the locked track's own selection, fx 1 at 0.2, goes to 0.2 +
    // 6/127, while the selected track 1 is left alone.
    main->handleControllerAction (action (act::kEffectMacro, 0, 70, 3));
    EXPECT_NEAR (track (4).fx[1].parameters["p0"], 0.2f + 6.0f / 127.0f, 1e-6f);
    EXPECT_FLOAT_EQ (track (1).voice->parameters["p0"], 0.2f);
}

TEST_F (ControllerActions, MacroMovesWithNothingToMoveAreIgnored)
{
    loadVoice (0);
    select (0, kVoice);
    const auto before = track (0);
    // Targets 8 and -1 with a voice macro, an effect macro on a track with no effects, and an
    // unknown action type 42 must each leave the track unchanged.
    for (const auto& a :
         { action (act::kVoiceMacro, 8, 70, 3), action (act::kVoiceMacro, -1, 70, 3),
           action (act::kEffectMacro, 0, 70, 3), action (42, 0, 70, 3) })
    {
        SCOPED_TRACE (a.actionType);
        main->handleControllerAction (a);
        EXPECT_EQ (track (0), before);
    }
    select (2, kVoice); // no voice on track 2
    main->handleControllerAction (action (act::kVoiceMacro, 0, 70, 3));
    // A macro move on a voiceless track must not create a voice.
    EXPECT_FALSE (track (2).voice.has_value());
}

TEST_F (ControllerActions, RailEntryTargetCountsOnlyTheTopGroup)
{
    // Target 1 reaches Browse; target 40 from Perform must change nothing.
    main->handleControllerAction (action (act::kRailEntry, 1));
    EXPECT_EQ (main->currentMode(), quor::ui::Mode::Browse);
    main->setMode (quor::ui::Mode::Perform);
    main->handleControllerAction (action (act::kRailEntry, 40));
    EXPECT_EQ (main->currentMode(), quor::ui::Mode::Perform);
}

} // namespace
