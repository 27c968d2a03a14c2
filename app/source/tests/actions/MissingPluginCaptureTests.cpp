// Snapshot values stay with the plug-in they were captured from. A snapshot captured while one
// of the set's plug-ins is missing here keeps what the side held for that plug-in, so once the
// plug-in is installed again the morph moves it as it did before the capture. The plug-in goes
// missing and comes back the way it does on a musician's machine: its bundle leaves the folder
// the set names, then returns to it.

#include "SetActionsFixture.h"

#include <nlohmann/json.hpp>

#include <tuple>

namespace
{
using namespace actionstest;
using quor::core::SnapshotSlot;

// The value of "p0" of `track`'s `slot` ("voice" or "fx") in side `side` ("a" or "b") of the
// set's file; -1 when the side holds none.
float storedValue (const juce::File& set, const char* side, int track, const char* slot)
{
    const auto document = projectOf (set);
    for (const auto& e : document["snapshots"][side]["params"])
        if (e["track"] == track && e["slot"] == slot && e["id"] == "p0")
            return e["value"].get<float>();
    return -1.0f;
}

// Track 1 plays the synth into a gain installed in ~/.vst3; track 2 plays the synth.
// A holds the gain at 0.3 and track 2's "p0" at 0.2, B at 0.8 and 0.7.
class MissingPluginCapture : public SetActions
{
protected:
    void SetUp() override
    {
        SetActions::SetUp();
        ASSERT_TRUE (testplugins::gain().copyDirectoryTo (installedGain()));
        loadVoice (0);
        quor::core::Slot effect;
        effect.kind = SlotKind::Fx;
        track (0).fx.push_back (effect);
        ASSERT_TRUE (main->pluginLoader().loadSlotFromFile (0, fx (0), installedGain()));
        loadVoice (1);

        setAndCapture (SnapshotSlot::A, 0.3f, 0.2f);
        setAndCapture (SnapshotSlot::B, 0.8f, 0.7f);
        main->saveSetTo (sets().getChildFile ("Gain"));
        set = sets().getChildFile ("Gain.quorrack");
        ASSERT_EQ (main->currentSet(), set) << main->setProblem();
    }

    juce::File installedGain() { return home.getChildFile (".vst3/KavraTestGain.vst3"); }
    juce::File removedGain() { return home.getChildFile ("removed/KavraTestGain.vst3"); }

    void setAndCapture (SnapshotSlot side, float gain, float other)
    {
        model->controller.apply (quor::core::SetParameter{ 0, fx (0), "p0", gain });
        setOther (other);
        main->doCaptureSnapshot (side);
        testsupport::pumpMessagesUntil ([this] { return !main->morph().isRunning(); });
    }

    void setOther (float value)
    {
        model->controller.apply (quor::core::SetParameter{ 1, kVoice, "p0", value });
        // A hosted VST3 hands a new value to its processor with the next audio block.
        testsupport::pumpMessagesUntil ([] { return false; }, 300);
    }

    void reopen()
    {
        main->doNewSet();
        main->loadSetFrom (set);
        ASSERT_EQ (main->currentSet(), set) << main->setProblem();
    }

    // Moves the morph to `position` as the morph bar does, and waits until it is applied.
    void morphTo (float position)
    {
        main->performPage().onMorph (position);
        testsupport::pumpMessagesUntil ([this] { return !main->morph().isRunning(); });
        ASSERT_FLOAT_EQ (main->morph().lastAppliedPosition(), position);
    }

    float playing (int t, SlotSelection slot)
    {
        return model->host.currentSlotValues (t, slot)["p0"];
    }

    juce::File set;
};

TEST_F (MissingPluginCapture, TheMorphMovesTheReinstalledPlugInAsBeforeTheCapture)
{
    ASSERT_TRUE (removedGain().getParentDirectory().createDirectory());
    ASSERT_TRUE (installedGain().moveFileTo (removedGain()));
    reopen();
    ASSERT_FALSE (model->host.hasPlugin (0, fx (0))) << "the gain is missing";
    ASSERT_TRUE (model->host.hasPlugin (1, kVoice));

    // The musician changes track 2 and captures A again, then saves.
    setOther (0.5f);
    main->doCaptureSnapshot (SnapshotSlot::A);
    testsupport::pumpMessagesUntil ([this] { return !main->morph().isRunning(); });
    main->saveSetTo (set);
    ASSERT_EQ (main->currentSet(), set) << main->setProblem();
    EXPECT_NEAR (storedValue (set, "a", 0, "fx"), 0.3f, 1e-3f) << "A kept the gain's value";
    EXPECT_NEAR (storedValue (set, "b", 0, "fx"), 0.8f, 1e-3f);
    EXPECT_NEAR (storedValue (set, "a", 1, "voice"), 0.5f, 1e-3f) << "A took track 2's new value";

    // The gain is installed again.
    ASSERT_TRUE (removedGain().moveFileTo (installedGain()));
    reopen();
    ASSERT_TRUE (model->host.hasPlugin (0, fx (0))) << "the gain is back";

    morphTo (0.0f);
    EXPECT_NEAR (playing (0, fx (0)), 0.3f, 1e-3f);
    EXPECT_NEAR (playing (1, kVoice), 0.5f, 1e-3f);
    morphTo (0.5f);
    EXPECT_NEAR (playing (0, fx (0)), 0.55f, 1e-3f);
    morphTo (1.0f);
    EXPECT_NEAR (playing (0, fx (0)), 0.8f, 1e-3f);
    EXPECT_NEAR (playing (1, kVoice), 0.7f, 1e-3f);
}

// Snapshot values address an effect by its place: a removed effect takes its values along and a
// moved one brings its own, so the morph moves each remaining effect between its own A and B.
TEST_F (ActionsTest, SnapshotValuesFollowEffectsThatAreRemovedAndMoved)
{
    loadVoice (0);
    loadEffects (0, 3);
    const auto setEffects = [this] (float first)
    {
        for (int i = 0; i < 3; ++i)
            model->controller.apply (
                quor::core::SetParameter{ 0, fx (i), "p0", first + 0.1f * (float) i });
        main->doCaptureSnapshot (first < 0.5f ? SnapshotSlot::A : SnapshotSlot::B);
        testsupport::pumpMessagesUntil ([this] { return !main->morph().isRunning(); });
    };
    setEffects (0.1f); // A: FX 1..3 at 0.1, 0.2, 0.3
    setEffects (0.6f); // B: 0.6, 0.7, 0.8

    select (0, fx (0));
    main->doRemoveFx();
    select (0, fx (1));
    main->doMoveFx (-1);
    ASSERT_EQ (chainNames (0), (std::vector<std::string>{ "FX 3", "FX 2" }));

    const auto playing = [this] (int i) { return model->host.currentSlotValues (0, fx (i))["p0"]; };
    for (const auto& [position, third, second] :
         { std::tuple (0.0f, 0.3f, 0.2f), std::tuple (1.0f, 0.8f, 0.7f) })
    {
        SCOPED_TRACE (position);
        main->performPage().onMorph (position);
        testsupport::pumpMessagesUntil ([this] { return !main->morph().isRunning(); });
        EXPECT_NEAR (playing (0), third, 1e-3f) << "FX 3";
        EXPECT_NEAR (playing (1), second, 1e-3f) << "FX 2";
    }
}

// Another plug-in loaded into a slot that A and B name takes none of the old plug-in's values:
// the morph leaves it as it loaded, while the rest of the rack still morphs. The same plug-in
// loaded again keeps them and is morphed as the old one was. Every road by which a plug-in (or
// a live input) takes a slot, as the musician takes it.
class PlugInTakesASlot : public ActionsTest
{
protected:
    // Track 1 plays the synth into the gain; A holds the gain at 0.2 and the synth at 0.3, B at
    // 0.8 and 0.7.
    void buildAndCapture()
    {
        main->doNewSet();
        loadVoice (0);
        quor::core::Slot effect;
        effect.kind = SlotKind::Fx;
        track (0).fx = { effect };
        ASSERT_TRUE (main->pluginLoader().loadSlotFromFile (0, fx (0), testplugins::gain()));
        setAndCapture (SnapshotSlot::A, 0.2f, 0.3f);
        setAndCapture (SnapshotSlot::B, 0.8f, 0.7f);
    }

    void setAndCapture (SnapshotSlot side, float gain, float synth)
    {
        model->controller.apply (quor::core::SetParameter{ 0, fx (0), "p0", gain });
        model->controller.apply (quor::core::SetParameter{ 0, kVoice, "p0", synth });
        // A hosted VST3 hands a new value to its processor with the next audio block.
        testsupport::pumpMessagesUntil ([] { return false; }, 300);
        main->doCaptureSnapshot (side);
        testsupport::pumpMessagesUntil ([this] { return !main->morph().isRunning(); });
    }

    // A state file of `plugin` as an effect, for a preset card of it.
    juce::File effectState (const juce::File& plugin, const juce::String& name)
    {
        const auto file = home.getChildFile (name + ".vststate");
        quor::core::Slot effect;
        effect.kind = SlotKind::Fx;
        track (15).fx = { effect };
        EXPECT_TRUE (main->pluginLoader().loadSlotFromFile (15, fx (0), plugin));
        EXPECT_TRUE (model->host.saveSlotState (15, fx (0), file));
        return file;
    }

    void morphTo (float position)
    {
        main->performPage().onMorph (position);
        testsupport::pumpMessagesUntil ([this] { return !main->morph().isRunning(); });
        ASSERT_FLOAT_EQ (main->morph().lastAppliedPosition(), position);
    }

    std::map<std::string, float> playing (SlotSelection slot)
    {
        return model->host.currentSlotValues (0, slot);
    }

    bool sidesName (SlotSelection slot) const
    {
        const auto& pair = model->controller.snapshots;
        for (const auto* side : { &pair.sideA(), &pair.sideB() })
            for (const auto& e : *side)
                if (e.track == 0 && e.slot == slot)
                    return true;
        return false;
    }
};

quor::library::PluginCard effectCard (const std::string& product, const juce::File& plugin)
{
    quor::library::PluginCard card;
    card.vendor = "Kavra";
    card.product = product;
    card.type = "fx";
    card.path = plugin.getFullPathName().toStdString();
    return card;
}

quor::library::BrowserCard effectPreset (const std::string& product, const juce::File& plugin,
                                         const std::string& title)
{
    quor::library::BrowserCard card;
    card.title = title;
    card.vendor = "Kavra";
    card.product = product;
    card.kind = "fx";
    card.loadMechanism = "quor_state";
    card.loadRef = "plugin-states/" + title + ".vststate";
    card.pluginPath = plugin.getFullPathName().toStdString();
    return card;
}

TEST_F (PlugInTakesASlot, AnotherPlugInIsNotMorphedAndTheSamePlugInIsMorphedAsBefore)
{
    const auto otherState = effectState (testplugins::dpfGain(), "Wide");
    const auto gainState = effectState (testplugins::gain(), "Quiet");
    auto& loader = main->pluginLoader();

    struct Road
    {
        const char* name;
        std::function<void()> take;
        SlotSelection slot; // the slot the road fills
        bool keeps;         // the same plug-in as before: its entries stay
    };
    const Road roads[] = {
        { "another effect from a file",
          [&] { ASSERT_TRUE (loader.loadSlotFromFile (0, fx (0), testplugins::dpfGain())); },
          fx (0), false },
        { "another effect from its plug-in card",
          [&]
          {
              select (0, fx (0));
              const auto before = model->host.slotInstance (0, fx (0));
              loader.doLoadPluginCard (effectCard ("KavraDpfGain", testplugins::dpfGain()), {});
              ASSERT_TRUE (testsupport::pumpMessagesUntil (
                  [&] { return model->host.slotInstance (0, fx (0)) != before; }));
          },
          fx (0), false },
        { "a preset that brings another effect",
          [&]
          {
              select (0, fx (0));
              loader.doLoadPreset (effectPreset ("KavraDpfGain", testplugins::dpfGain(), "Wide"),
                                   otherState, {});
              ASSERT_EQ (track (0).fx[0].presetName, "Wide") << loader.presetBrowserStatus();
          },
          fx (0), false },
        { "another instrument from a file",
          [&] { ASSERT_TRUE (loader.loadSlotFromFile (0, kVoice, testplugins::dpfSynth())); },
          kVoice, false },
        { "a live input from the source picker",
          [&] { main->doAssignLiveInput (0, "In 1/2", "Studio"); }, kVoice, false },
        { "the same effect from a file",
          [&] { ASSERT_TRUE (loader.loadSlotFromFile (0, fx (0), testplugins::gain())); }, fx (0),
          true },
        { "the same effect from its plug-in card",
          [&]
          {
              select (0, fx (0));
              const auto before = model->host.slotInstance (0, fx (0));
              loader.doLoadPluginCard (effectCard ("KavraTestGain", testplugins::gain()), {});
              ASSERT_TRUE (testsupport::pumpMessagesUntil (
                  [&] { return model->host.slotInstance (0, fx (0)) != before; }));
          },
          fx (0), true },
        { "a preset of the same effect",
          [&]
          {
              select (0, fx (0));
              loader.doLoadPreset (effectPreset ("KavraTestGain", testplugins::gain(), "Quiet"),
                                   gainState, {});
              ASSERT_EQ (track (0).fx[0].presetName, "Quiet") << loader.presetBrowserStatus();
          },
          fx (0), true },
    };

    for (const auto& road : roads)
    {
        SCOPED_TRACE (road.name);
        buildAndCapture();
        road.take();
        const auto other = road.slot == kVoice ? fx (0) : kVoice;
        const auto loaded = playing (road.slot); // empty for a live input
        EXPECT_EQ (sidesName (road.slot), road.keeps);

        for (const auto& [position, gain, synth] :
             { std::tuple (0.0f, 0.2f, 0.3f), std::tuple (1.0f, 0.8f, 0.7f) })
        {
            SCOPED_TRACE (position);
            morphTo (position);
            EXPECT_NEAR (playing (other)["p0"], other == kVoice ? synth : gain, 1e-3f)
                << "the rest of the rack still morphs";
            if (road.keeps)
            {
                EXPECT_NEAR (playing (road.slot)["p0"], gain, 1e-3f);
                continue;
            }
            const auto now = playing (road.slot);
            ASSERT_EQ (now.size(), loaded.size());
            for (const auto& [id, value] : loaded)
                EXPECT_NEAR (now.at (id), value, 1e-6f) << id << " was moved by the morph";
        }
    }
}

} // namespace
