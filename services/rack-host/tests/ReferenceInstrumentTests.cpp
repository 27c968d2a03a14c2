// The instruments of the VST 3 SDK's mda bundle keep a fixed queue of 64 note events a block
// and write past their output buffer when a block brings more. Driven through the master
// processor with notes held on several tracks, keyboard moves and panics must neither crash
// them nor leave them sounding.

#include "RackFixture.h"
#include "kavra/testing/ReferencePlugins.h"

#include "kavra/rack/host/Instantiate.h"
#include "quor/host/Vst3Component.h"

using testplugins::peak;

namespace
{
constexpr float kSilent = 1.0e-4f;
} // namespace

TEST_F (OfflineRack, MdaInstrumentsSurviveKeyboardMovesAndPanicsWithNotesHeld)
{
    if (const auto reason = kavra::testing::reference::skipReason(); !reason.empty())
        GTEST_SKIP() << reason;
    const juce::File bundle (kavra::testing::reference::bundle ("mda-vst3.vst3").string());

    const juce::StringArray names{ "mda JX10", "mda DX10", "mda Piano", "mda EPiano" };
    quor::host::GraphConfig graph;
    for (int t = 0; t < names.size(); ++t)
    {
        auto created = testplugins::createFromBundle (bundle, names[t]);
        ASSERT_NE (created, nullptr);
        auto instance = quor::host::shareInstance (std::move (created));
        quor::host::prepareInstance (*instance, kRate, kBlock);
        instance->setPlayHead (&master.tempoPlayHead());
        auto& track = graph.tracks[(size_t) t];
        track.voiceMidiChannels = quor::host::declaredMidiChannels (*instance);
        track.voiceTakesMidi = true;
        track.chain.push_back (std::move (instance));
        RecordProperty ((names[t] + " MIDI channels").toStdString(), track.voiceMidiChannels);
    }
    master.publishGraph (&graph);

    // A chord on the keyboard's track and a line from the sequencer on every track.
    const auto holdNotes = [this, &names] (int round)
    {
        for (int note = 48; note < 72; note += 3)
            keyboardNote (note + round % 5);
        for (int t = 0; t < names.size(); ++t)
            for (int note = 36; note < 48; note += 2)
                sequencer.noteOn (t + 1, note + round % 7);
        render();
        render();
    };

    for (int round = 0; round < 50; ++round)
    {
        master.setKeyboardTarget (round % names.size());
        holdNotes (round);
        if (round % 5 == 4)
        {
            master.raisePanic();
            render();
        }
    }
    for (int panic = 10; panic < 20; ++panic)
    {
        holdNotes (panic);
        master.raisePanic();
        render();
    }
    ASSERT_GT (peak (render(), 0), 0.0f) << "the instruments never sounded";

    // JX10's first program releases slowly: a single key let go takes about six seconds to
    // fall silent. Released by the panic, every voice must have ended within ten.
    holdNotes (0);
    master.raisePanic();
    float last = 1.0f;
    for (int block = 0; block < (int) (10.0 * kRate) / kBlock; ++block)
        last = peak (render(), 0);
    EXPECT_LT (last, kSilent) << "still sounding ten seconds after the panic";
    master.publishGraph (nullptr);
}

namespace
{

// One of the mda instruments on track 1 at the JACK server's rate and period, loaded by its id
// as a card loads it; C4 held on the keyboard for half a second, then let go in one of two ways.
class MdaRelease
    : public OfflineRack
    , public testing::WithParamInterface<const char*>
{
protected:
    static constexpr double kDeviceRate = 48000.0;
    static constexpr int kPeriod = 256;

    void loadByName (const juce::File& bundle, const juce::String& name)
    {
        juce::String id;
        for (const auto& type : kavra::rack::host::vst3TypesIn (bundle))
            if (type.name == name)
                id = type.uniqueId;
        ASSERT_TRUE (id.isNotEmpty()) << "the bundle lists no " << name;
        std::string loadedName;
        std::vector<quor::core::ParameterDescriptor> descriptors;
        ASSERT_TRUE (host.loadSlotVst3 (0, { quor::core::SlotKind::Voice, 0 }, bundle, loadedName,
                                        descriptors, id.toStdString()));
        quor::core::Slot slot;
        slot.kind = quor::core::SlotKind::Voice;
        slot.targetType = quor::core::TargetType::VstInstrument;
        slot.identityFormat = "vst3";
        slot.identityPath = bundle.getFullPathName().toStdString();
        slot.identityUniqueId = id.toStdString();
        rack.track (0).voice = slot;
    }

    // Seconds from letting C4 go (by `letGo`) until a period's peak stays under -60 dBFS; the
    // limit when it never does.
    template <typename LetGo>
    double secondsToSilence (LetGo&& letGo)
    {
        constexpr double limit = 10.0;
        graph.reset();
        publish();
        master.setKeyboardTarget (0);
        keyboardMessage (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
        for (int b = 0; b < (int) (0.5 * rate) / kPeriod; ++b)
            render (2, kPeriod);
        letGo();
        int quiet = 0;
        for (int b = 0; b < (int) (limit * rate) / kPeriod; ++b)
        {
            quiet = peak (render (2, kPeriod), 0) < 1.0e-3f ? quiet + 1 : 0;
            if (quiet * kPeriod >= (int) (0.2 * rate))
                return (b + 1 - quiet) * kPeriod / rate;
        }
        return limit;
    }
};

std::string nameOfCase (const testing::TestParamInfo<const char*>& info)
{
    return juce::String (info.param).removeCharacters (" ").toStdString();
}

} // namespace

// A panic releases the voice's note as its own note-off does: the instrument's release, and
// nothing longer. (JX10's first program takes about three seconds: a panic that did not
// reach it would leave the note held.)
TEST_P (MdaRelease, APanicSilencesTheHeldNoteAsFastAsItsNoteOff)
{
    if (const auto reason = kavra::testing::reference::skipReason(); !reason.empty())
        GTEST_SKIP() << reason;
    const juce::File bundle (kavra::testing::reference::bundle ("mda-vst3.vst3").string());
    prepare (2, kPeriod, kDeviceRate);
    loadByName (bundle, GetParam());

    const auto afterNoteOff = secondsToSilence (
        [this] { keyboardMessage (juce::MidiMessage::noteOff (1, 60, (juce::uint8) 0)); });
    const auto afterPanic = secondsToSilence ([this] { master.raisePanic(); });
    RecordProperty ("seconds after note-off", juce::String (afterNoteOff, 3).toStdString());
    RecordProperty ("seconds after panic", juce::String (afterPanic, 3).toStdString());
    std::cout << "[ figure   ] " << GetParam() << ": silent " << afterNoteOff
              << " s after the note-off, " << afterPanic << " s after the panic\n";
    EXPECT_LT (afterNoteOff, 9.0) << "the note-off did not release the note";
    // The keyboard's note-off lands within its period, the panic's at the start of the next.
    EXPECT_LE (afterPanic, afterNoteOff + 0.1);
}

// Wherever a note falls in the block, the instrument plays it and lets it go. (The mda
// instruments lose a note event at a sample offset that is a non-zero multiple of 16: without
// the master's care, DX10, Piano and EPiano stay silent there and JX10 keeps its note for good.)
TEST_P (MdaRelease, EveryNoteSoundsAndEndsWhereverItFallsInTheBlock)
{
    if (const auto reason = kavra::testing::reference::skipReason(); !reason.empty())
        GTEST_SKIP() << reason;
    const juce::File bundle (kavra::testing::reference::bundle ("mda-vst3.vst3").string());
    prepare (2, kPeriod, kDeviceRate);
    loadByName (bundle, GetParam());
    graph.reset();
    publish();

    const auto loudest = [this] (int blocks)
    {
        float most = 0.0f;
        for (int b = 0; b < blocks; ++b)
            most = std::max (most, peak (render (2, kPeriod), 0));
        return most;
    };
    const auto quarterSecond = (int) (0.25 * kDeviceRate) / kPeriod;
    std::string silentAt, heldAt;
    for (int offset = 8; offset < kPeriod; offset += 8)
    {
        sequencer.noteOn (1, 60, offset);
        const auto held = loudest (quarterSecond);
        sequencer.noteOff (1, 60, offset);
        render (2, kPeriod);
        // JX10's first program sustains at full level: a note still there after a second at
        // over half of it was never let go. (The others fade while held.)
        loudest (3 * quarterSecond);
        const auto after = loudest (quarterSecond);
        if (held < 0.05f)
            silentAt += " " + std::to_string (offset);
        else if (after > 0.5f * held)
            heldAt += " " + std::to_string (offset);
        master.raisePanic();
        for (int quiet = 0; quiet < 3 && loudest (quarterSecond * 16) >= 1.0e-3f; ++quiet)
            ;
    }
    EXPECT_EQ (silentAt, "") << "note-ons that never sounded, at these offsets";
    EXPECT_EQ (heldAt, "") << "notes still held a second after their note-off, at these offsets";
}

// A note that the sustain pedal holds after its key was let go ends with a panic, and with the
// keyboard moving to another track, within the instrument's own release. Piano and EPiano take
// the pedal (controller 64) but no All Notes Off, and the note is no longer in the table of
// sounding notes: only a pedal-up ends it.
class MdaSustain : public MdaRelease
{
};

TEST_P (MdaSustain, APanicOrAKeyboardMoveEndsANoteThePedalHolds)
{
    if (const auto reason = kavra::testing::reference::skipReason(); !reason.empty())
        GTEST_SKIP() << reason;
    const juce::String name (GetParam());
    const juce::File bundle (kavra::testing::reference::bundle ("mda-vst3.vst3").string());
    prepare (2, kPeriod, kDeviceRate);
    loadByName (bundle, name);

    const auto afterNoteOff = secondsToSilence (
        [this] { keyboardMessage (juce::MidiMessage::noteOff (1, 60, (juce::uint8) 0)); });
    // Pedal down, the key let go and a quarter of a second under the pedal (longer than
    // EPiano's release), then `release`.
    float underThePedalPeak = 0.0f;
    const auto underThePedal = [this, &underThePedalPeak] (auto release)
    {
        return [this, release, &underThePedalPeak]
        {
            keyboardMessage (juce::MidiMessage::controllerEvent (1, 64, 127));
            render (2, kPeriod);
            keyboardMessage (juce::MidiMessage::noteOff (1, 60, (juce::uint8) 0));
            for (int b = 0; b < (int) (0.25 * rate) / kPeriod; ++b)
                underThePedalPeak = peak (render (2, kPeriod), 0);
            release();
        };
    };
    const auto afterPanic = secondsToSilence (underThePedal ([this] { master.raisePanic(); }));
    EXPECT_GT (underThePedalPeak, 1.0e-2f) << "the pedal did not hold the note";
    const auto afterMove =
        secondsToSilence (underThePedal ([this] { master.setKeyboardTarget (1); }));
    EXPECT_GT (underThePedalPeak, 1.0e-2f) << "the pedal did not hold the note";
    RecordProperty ("seconds after note-off", juce::String (afterNoteOff, 3).toStdString());
    RecordProperty ("seconds after panic, pedal down", juce::String (afterPanic, 3).toStdString());
    RecordProperty ("seconds after keyboard move, pedal down",
                    juce::String (afterMove, 3).toStdString());
    std::cout << "[ figure   ] " << name << ": silent " << afterNoteOff
              << " s after the note-off; with the pedal down, " << afterPanic
              << " s after the panic, " << afterMove << " s after the keyboard moved\n";
    EXPECT_LT (afterNoteOff, 9.0) << "the note-off did not release the note";
    EXPECT_LE (afterPanic, afterNoteOff + 0.1);
    EXPECT_LE (afterMove, afterNoteOff + 0.1);
}

INSTANTIATE_TEST_SUITE_P (FourInstruments, MdaRelease,
                          testing::Values ("mda JX10", "mda DX10", "mda Piano", "mda EPiano"),
                          nameOfCase);

INSTANTIATE_TEST_SUITE_P (PedalInstruments, MdaSustain, testing::Values ("mda Piano", "mda EPiano"),
                          nameOfCase);
