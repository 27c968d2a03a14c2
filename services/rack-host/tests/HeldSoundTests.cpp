// A held slot's plug-in keeps its file while the musician only plays it. Its MIDI goes the way
// the application sends it (a MIDI input of the keyboard or sequencer role, through the master
// processor and the published graph), where JUCE's VST3 host turns the controllers a plug-in
// maps into parameter changes inside the block. Only the musician's acts count: Kavra's own
// writes, and what the plug-in reports while its editor is shown or inside a gesture it began.

#include "RackFixture.h"
#include "kavra/testing/ReferencePlugins.h"
#include "quor/testing/MessagePump.h"

#include <atomic>
#include <cctype>
#include <functional>

using quor::core::SlotKind;
using quor::core::SlotSelection;

namespace
{

const SlotSelection kVoice{ SlotKind::Voice, 0 };

// Counts what an instance reports to its host's listeners. A case adds it and takes it away
// again while no block runs and before the instance goes.
struct Reports final : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override
    {
        ++parameters;
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.nonParameterStateChanged)
            ++states;
    }

    std::atomic<int> parameters{ 0 };
    std::atomic<int> states{ 0 };
};

juce::File noteExpressionSynth()
{
    return testplugins::referencePlugin ("note-expression-synth.vst3");
}

enum class Side
{
    keyboard, // a MIDI input of the keyboard role: the keyboard's track
    sequencer // a MIDI input of the sequencer role: channel 1 plays track 0
};

struct Playing
{
    const char* name;
    std::vector<juce::MidiMessage> messages;
    Side side = Side::keyboard;
};

std::vector<Playing> playings()
{
    using M = juce::MidiMessage;
    return {
        { "pedal down and up", { M::controllerEvent (1, 64, 127), M::controllerEvent (1, 64, 0) } },
        { "mod wheel", { M::controllerEvent (1, 1, 100), M::controllerEvent (1, 1, 0) } },
        { "pitch bend and back", { M::pitchWheel (1, 16383), M::pitchWheel (1, 8192) } },
        { "pressure", { M::channelPressureChange (1, 100), M::channelPressureChange (1, 0) } },
        { "volume", { M::controllerEvent (1, 7, 30), M::controllerEvent (1, 7, 100) } },
        { "expression", { M::controllerEvent (1, 11, 30), M::controllerEvent (1, 11, 127) } },
        { "sequencer automation of the volume",
          { M::controllerEvent (1, 7, 20), M::controllerEvent (1, 7, 60),
            M::controllerEvent (1, 7, 100) },
          Side::sequencer },
    };
}

struct PlayedCase
{
    std::string label;
    std::function<juce::File()> plugin;
    bool reference = false;
    Playing playing;
    // Whether the plug-in maps the controller to a parameter: then the host is seen moving it.
    bool moves = true;
};

void PrintTo (const PlayedCase& c, std::ostream* out)
{
    *out << c.label;
}

class HeldRack : public OfflineRack
{
protected:
    bool loadHeld (const juce::File& plugin)
    {
        std::string name;
        std::vector<quor::core::ParameterDescriptor> descriptors;
        quor::core::Slot slot;
        slot.kind = SlotKind::Voice;
        slot.targetType = quor::core::TargetType::VstInstrument;
        slot.identityFormat = "vst3";
        slot.identityPath = plugin.getFullPathName().toStdString();
        rack.track (0).voice = slot;
        if (!host.loadSlotVst3 (0, kVoice, plugin, name, descriptors))
            return false;
        publish();
        master.setKeyboardTarget (0);
        for (int i = 0; i < 4; ++i)
            render();
        host.holdSound (0, kVoice);
        instance = host.slotInstance (0, kVoice).get();
        instance->addListener (&reports);
        return true;
    }

    void TearDown() override
    {
        if (instance != nullptr)
            instance->removeListener (&reports);
        OfflineRack::TearDown();
    }

    // Sends each message as the application does and plays the blocks that take it.
    void play (const Playing& playing)
    {
        for (auto message : playing.messages)
        {
            message.setTimeStamp (testplugins::nowSeconds());
            if (playing.side == Side::keyboard)
                master.keyboardCollector().addMessageToQueue (message);
            else
                master.sequencerCollector().addMessageToQueue (message);
            render(); // the collector may place the message late in the first block
            render();
        }
        quor::testing::pumpMessagesFor (20);
    }

    bool changed() { return host.soundChangedSinceHeld (0, kVoice); }

    juce::AudioPluginInstance* instance = nullptr;
    Reports reports;
};

class HeldWhilePlayed
    : public HeldRack
    , public ::testing::WithParamInterface<PlayedCase>
{
};

std::vector<PlayedCase> playedCases()
{
    std::vector<PlayedCase> cases;
    for (const auto& playing : playings())
    {
        // DPF maps every controller, pressure and the bend of every channel onto its hidden
        // stand-ins; the Note Expression Synth maps the wheel, the bend and the volume.
        const std::string name = playing.name;
        const auto mapped =
            name != "pedal down and up" && name != "pressure" && name != "expression";
        cases.push_back ({ "DPF synth, " + name, testplugins::dpfSynth, false, playing });
        cases.push_back (
            { "Note Expression Synth, " + name, noteExpressionSynth, true, playing, mapped });
    }
    return cases;
}

} // namespace

TEST_P (HeldWhilePlayed, PlayingIsNotChangingTheSound)
{
    const auto& c = GetParam();
    if (const auto reason = kavra::testing::reference::skipReason(); c.reference && !reason.empty())
        GTEST_SKIP() << reason;
    ASSERT_TRUE (loadHeld (c.plugin()));

    play (c.playing);
    EXPECT_FALSE (changed()) << "played with its editor hidden";
    host.editorShown (*instance);
    play (c.playing);
    EXPECT_FALSE (changed()) << "played with its editor shown";
    host.editorHidden (*instance);
    EXPECT_FALSE (changed()) << "its editor hidden again";
    if (c.moves)
        EXPECT_GT (reports.parameters.load(), 0) << "the host moved no mapped parameter";

    // A knob turned through Kavra, then, is the musician's.
    const auto& knob = host.loaded (0, kVoice)->descriptors.front();
    const auto value = host.currentSlotValues (0, kVoice).at (knob.id);
    host.setParameterValue (0, kVoice, knob.id, value > 0.5f ? 0.1f : 0.9f);
    EXPECT_TRUE (changed()) << "a knob turned through Kavra";
}

INSTANTIATE_TEST_SUITE_P (Plugins, HeldWhilePlayed, ::testing::ValuesIn (playedCases()),
                          [] (const ::testing::TestParamInfo<PlayedCase>& info)
                          {
                              auto name = info.param.label;
                              for (auto& ch : name)
                                  ch = std::isalnum ((unsigned char) ch) ? ch : '_';
                              return name;
                          });

namespace
{

juce::MidiMessage sysEx (std::initializer_list<juce::uint8> bytes)
{
    const std::vector<juce::uint8> data (bytes);
    return juce::MidiMessage::createSysExMessage (data.data(), (int) data.size());
}

// The test synth moves on its own from a timer on its own message thread (TestSynth.cpp): it
// moves a parameter and tells the host (1), the same inside a gesture (2), or reports that its
// state changed beyond its parameters (3). The switch is a SysEx message it is sent.
juce::MidiMessage restless (int how)
{
    return sysEx ({ 0x7d, 0x4b, (juce::uint8) how });
}

struct RestlessCase
{
    const char* name;
    int how;
    bool editorShown;
    bool changed;
};

void PrintTo (const RestlessCase& c, std::ostream* out)
{
    *out << c.name;
}

class HeldWhileRestless
    : public HeldRack
    , public ::testing::WithParamInterface<RestlessCase>
{
};

const RestlessCase kRestlessCases[] = {
    { "moves_its_parameter_editor_hidden", 1, false, false },
    { "reports_its_state_from_a_timer_editor_hidden", 3, false, false },
    { "moves_its_parameter_editor_shown", 1, true, true },
    { "moves_its_parameter_in_a_gesture_editor_hidden", 2, false, true },
    { "moves_its_parameter_in_a_gesture_editor_shown", 2, true, true },
    { "reports_its_state_from_a_timer_editor_shown", 3, true, true },
};

} // namespace

TEST_P (HeldWhileRestless, OnlyMovesSeenInItsEditorOrAGestureCount)
{
    const auto& c = GetParam();
    ASSERT_TRUE (loadHeld (testplugins::synth()));
    if (c.editorShown)
        host.editorShown (*instance);

    play ({ "restless", { restless (c.how) } });
    auto& seen = c.how == 3 ? reports.states : reports.parameters;
    ASSERT_TRUE (quor::testing::waitWhilePumping ("the plug-in to move on its own three times",
                                                  [&seen] { return seen.load() >= 3; }));
    play ({ "still", { restless (0) } });
    EXPECT_EQ (changed(), c.changed);
    if (c.editorShown)
        host.editorHidden (*instance);
    EXPECT_EQ (changed(), c.changed) << "its editor hidden";
}

INSTANTIATE_TEST_SUITE_P (TestSynth, HeldWhileRestless, ::testing::ValuesIn (kRestlessCases),
                          [] (const auto& info) { return std::string (info.param.name); });

namespace
{

// A message beyond the plug-in's parameters and controllers, sent on the keyboard's MIDI input
// as the application sends it. A SysEx message (a patch sent to the plug-in) changes its state,
// which it reports; that counts while its editor is shown, as any report of its own does.
struct SentCase
{
    const char* name;
    std::function<juce::File()> plugin;
    bool reference;
    juce::MidiMessage message;
    bool editorShown;
    bool changed;
    // What proves the plug-in took it.
    std::function<bool (juce::AudioPluginInstance&, int programThen)> took;
};

void PrintTo (const SentCase& c, std::ostream* out)
{
    *out << c.name;
}

class HeldWhileSent
    : public HeldRack
    , public ::testing::WithParamInterface<SentCase>
{
};

bool tookSysEx (juce::AudioPluginInstance& instance, int)
{
    return testplugins::noteQueueRecord (instance).sysEx == 1;
}

// JUCE 7.0.5's VST3 host hands a program change only to a plug-in that maps it as a controller
// (none of the SDK's samples do): the program stays.
bool keptItsProgram (juce::AudioPluginInstance& instance, int programThen)
{
    return instance.getCurrentProgram() == programThen;
}

juce::File programChange()
{
    return testplugins::referencePlugin ("program-change.vst3");
}

std::vector<SentCase> sentCases()
{
    // The note queue takes a SysEx message as a sound sent to it and reports a change of its
    // state (from its audio thread, reaching the host as VST3's setDirty).
    const auto patch = sysEx ({ 0x7d, 0x01, 0x02 });
    return {
        { "SysEx_editor_hidden", testplugins::noteQueue, false, patch, false, false, tookSysEx },
        { "SysEx_editor_shown", testplugins::noteQueue, false, patch, true, true, tookSysEx },
        { "program_change", programChange, true, juce::MidiMessage::programChange (1, 1), false,
          false, keptItsProgram },
    };
}

} // namespace

TEST_P (HeldWhileSent, ChangesWhatItWasSentOnlyAsTheMusicianWould)
{
    const auto& c = GetParam();
    if (const auto reason = kavra::testing::reference::skipReason(); c.reference && !reason.empty())
        GTEST_SKIP() << reason;
    ASSERT_TRUE (loadHeld (c.plugin()));
    const auto programThen = instance->getCurrentProgram();
    if (c.editorShown)
        host.editorShown (*instance);

    play ({ c.name, { c.message } });
    // Read before the judgement, which may read the state (the note queue's record starts
    // again at each read).
    EXPECT_TRUE (c.took (*instance, programThen)) << "the message did not go as expected";
    if (c.changed)
        EXPECT_TRUE (
            quor::testing::waitWhilePumping ("the change to count", [this] { return changed(); }));
    else
        quor::testing::pumpMessagesFor (100);
    EXPECT_EQ (changed(), c.changed);
}

INSTANTIATE_TEST_SUITE_P (Plugins, HeldWhileSent, ::testing::ValuesIn (sentCases()),
                          [] (const auto& info) { return std::string (info.param.name); });
