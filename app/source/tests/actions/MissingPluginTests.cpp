// A set whose plug-ins are not found here: their slots keep what the set holds. The pages offer
// no knob for them and say why, and no road by which a knob's value reaches a slot (the perform
// rows, the edit page, the controllers' encoders, snapshots and the morph) writes into them, so
// a save writes their parameters back exactly as read.

#include "SetActionsFixture.h"

#include "quor/ui/Theme.h"

#include <nlohmann/json.hpp>

namespace
{
using namespace actionstest;
using quor::core::SnapshotSlot;
namespace act = quor::controller::action_type;

// The value of "p0" of track 1's `slot` ("voice" or "fx") in a snapshot side of the file.
float firstValue (const nlohmann::json& side, const char* slot)
{
    for (const auto& e : side["params"])
        if (e["track"] == 0 && e["slot"] == slot && e["id"] == "p0")
            return e["value"].get<float>();
    ADD_FAILURE() << "no p0 of the " << slot;
    return -1.0f;
}

quor::app::ControllerRouter::Action macroAction (int type, int value, int valueMode)
{
    quor::app::ControllerRouter::Action a;
    a.bindingIndex = 7;
    a.actionType = type;
    a.target = 0;
    a.value = value;
    a.valueMode = valueMode;
    return a;
}

// Track 1 with the synth and the gain effect, snapshots A and B that differ on both, saved; then
// opened again with both plug-ins' paths naming a folder that does not exist.
class MissingPlugins : public SetActions
{
protected:
    void SetUp() override
    {
        SetActions::SetUp();
        loadVoice (0);
        loadEffects (0, 1);
        select (0, fx (0));
        main->doCaptureSnapshot (SnapshotSlot::A);
        model->controller.apply (quor::core::SetParameter{ 0, kVoice, "p0", 0.8f });
        model->controller.apply (quor::core::SetParameter{ 0, fx (0), "p0", 0.8f });
        // A hosted VST3 hands a new value to its processor with the next audio block.
        testsupport::pumpMessagesUntil ([] { return false; }, 300);
        main->doCaptureSnapshot (SnapshotSlot::B);
        testsupport::pumpMessagesUntil ([this] { return !main->morph().isRunning(); });
        main->saveSetTo (sets().getChildFile ("Gone"));
        set = sets().getChildFile ("Gone.quorrack");
        ASSERT_EQ (main->currentSet(), set) << main->setProblem();

        auto document = projectOf (set);
        auto& saved = document["tracks"][0];
        saved["voice"]["identity"]["path"] = "/nowhere/KavraTestSynth.vst3";
        saved["fx"][0]["identity"]["path"] = "/nowhere/KavraTestGain.vst3";
        for (const char* kind : { "voice", "fx" })
            ASSERT_NE (firstValue (document["snapshots"]["a"], kind),
                       firstValue (document["snapshots"]["b"], kind))
                << "A and B differ on the " << kind;
        ASSERT_TRUE (testsupport::writeRaw (set.getChildFile ("project.json"), document.dump (2)));
        held = document["tracks"][0];

        main->doNewSet();
        main->loadSetFrom (set);
        ASSERT_EQ (main->currentSet(), set) << main->setProblem();
        ASSERT_FALSE (model->host.hasPlugin (0, kVoice));
        ASSERT_FALSE (model->host.hasPlugin (0, fx (0)));
        ASSERT_TRUE (model->controller.snapshots.hasA() && model->controller.snapshots.hasB());
        main->setMode (quor::ui::Mode::Perform);
    }

    // Saves over the set and compares the two slots with what the file held.
    void expectSavedAsRead()
    {
        main->saveSetTo (set);
        ASSERT_EQ (main->currentSet(), set) << main->setProblem();
        const auto saved = projectOf (set)["tracks"][0];
        EXPECT_EQ (saved["voice"]["parameters"], held["voice"]["parameters"]);
        EXPECT_EQ (saved["fx"][0]["parameters"], held["fx"][0]["parameters"]);
        EXPECT_EQ (saved["voice"], held["voice"]);
        EXPECT_EQ (saved["fx"][0], held["fx"][0]);
    }

    juce::File set;
    nlohmann::json held;
};

TEST_F (MissingPlugins, ThePagesSayThePlugInIsMissingAndOfferNoKnob)
{
    auto& perform = main->performPage();
    for (const auto* page : { &perform.getVoicePage(), &perform.getFxPage() })
    {
        EXPECT_EQ (page->getNumControls(), 0);
        EXPECT_FALSE (page->isVisible());
    }
    for (const auto* note : { &perform.getNoSourceLabel(), &perform.getNoEffectLabel() })
    {
        EXPECT_TRUE (note->isVisible());
        EXPECT_TRUE (note->getText().contains (".vst3 was not found")) << note->getText();
        EXPECT_EQ (note->findColour (juce::Label::textColourId), quor::ui::theme::dangerColour);
    }
    EXPECT_TRUE (perform.getNoSourceLabel().getText().startsWith ("KavraTestSynth"));
    EXPECT_TRUE (perform.getNoEffectLabel().getText().startsWith ("FX 1"));
    EXPECT_FALSE (perform.getOpenEditorButton().isVisible());
    EXPECT_TRUE (perform.getCard (0).sourceMissing);

    main->setMode (quor::ui::Mode::Edit);
    for (const auto selection : { kVoice, fx (0) })
    {
        SCOPED_TRACE (selection.kind == SlotKind::Voice ? "voice" : "effect");
        select (0, selection);
        main->refresh();
        auto& edit = main->editPage();
        EXPECT_EQ (edit.getPage().getNumControls(), 0);
        EXPECT_TRUE (edit.getNoteLabel().isVisible());
        EXPECT_TRUE (edit.getNoteLabel().getText().contains (".vst3 was not found"));
    }
}

struct Road
{
    const char* name;
    void (*turn) (MainComponent& main);
};

// Each road a knob's value takes into a slot, driven through the callback the window or the
// controller's router uses, with both the placeholder ids and the plug-in's own.
const Road kRoads[] = {
    { "performVoiceRow",
      [] (MainComponent& m)
      {
          for (const char* id : { "voice.cutoff", "p0", "p3" })
              m.performPage().onVoiceParameter (id, 0.51f);
      } },
    { "performEffectRow",
      [] (MainComponent& m)
      {
          for (const char* id : { "fx.mix", "p0", "p3" })
              m.performPage().onFxParameter (id, 0.51f);
      } },
    { "editPage",
      [] (MainComponent& m)
      {
          for (const auto selection : { kVoice, fx (0) })
          {
              m.performPage().onSelectTrack (0);
              if (selection.kind == SlotKind::Voice)
                  m.performPage().onSelectVoice();
              else
                  m.performPage().onSelectFx (0);
              for (const char* id : { "fx.mix", "voice.cutoff", "p0" })
                  m.editPage().onParameter (id, 0.51f);
          }
      } },
    { "controllerEncoders",
      [] (MainComponent& m)
      {
          for (const int type : { act::kVoiceMacro, act::kEffectMacro })
          {
              m.handleControllerAction (macroAction (type, 70, 3)); // relative, +6
              m.handleControllerAction (macroAction (type, 0, 0));  // absolute: takes over
              m.handleControllerAction (macroAction (type, 127, 0));
          }
      } },
    { "morphAndRecall",
      [] (MainComponent& m)
      {
          // The set was saved at B: the road ends between A and B.
          m.performPage().onRecall (SnapshotSlot::A);
          testsupport::pumpMessagesUntil ([&m] { return !m.morph().isRunning(); });
          m.performPage().onMorph (1.0f);
          testsupport::pumpMessagesUntil ([&m] { return !m.morph().isRunning(); });
          m.performPage().onMorph (0.5f);
          testsupport::pumpMessagesUntil ([&m] { return !m.morph().isRunning(); });
          EXPECT_FLOAT_EQ (m.morph().lastAppliedPosition(), 0.5f);
      } },
};

void PrintTo (const Road& road, std::ostream* os)
{
    *os << road.name;
}

class MissingPluginRoads
    : public MissingPlugins
    , public testing::WithParamInterface<Road>
{
};

TEST_P (MissingPluginRoads, WriteNothingAndTheSetSavesTheSlotsAsRead)
{
    select (0, fx (0));
    main->refresh();
    const auto voice = *track (0).voice;
    const auto effect = track (0).fx[0];

    GetParam().turn (*main);

    EXPECT_EQ (track (0).voice->parameters, voice.parameters);
    EXPECT_EQ (track (0).fx[0].parameters, effect.parameters);
    expectSavedAsRead();
}

INSTANTIATE_TEST_SUITE_P (SetActions, MissingPluginRoads, testing::ValuesIn (kRoads),
                          [] (const auto& info) { return std::string (info.param.name); });

} // namespace
