#pragma once

// The real model (audio started) and main component on a fresh HOME, with helpers that put the
// test plug-ins into slots through the main component's own plug-in loader.

#include "LoaderFixture.h"
#include "MainComponent.h"
#include "TestPlugins.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace actionstest
{
class ActionsTest : public testsupport::TempHome
{
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        testplugins::rememberTestPluginsAsChosen(); // sets and cards name them in the build
        model = std::make_unique<AppModel>();
        main = std::make_unique<MainComponent> (*model, nullptr, nullptr, nullptr);
    }

    void TearDown() override
    {
        main.reset();
        testsupport::pumpPendingMessages();
        model.reset();
        TempHome::TearDown();
    }

    quor::core::Rack& rack() { return model->project.project.rack; }
    quor::core::Track& track (int t) { return rack().track (t); }

    void select (int t, SlotSelection selection)
    {
        rack().setSelectedTrack (t);
        track (t).selection = selection;
    }

    // The synth as track t's voice.
    void loadVoice (int t, const juce::File& file = testplugins::synth())
    {
        ASSERT_TRUE (main->pluginLoader().loadSlotFromFile (t, kVoice, file));
    }

    // n effects on track t, each the gain plug-in, named "FX 1".. so moves can be followed.
    void loadEffects (int t, int n)
    {
        for (int i = 0; i < n; ++i)
        {
            quor::core::Slot slot;
            slot.kind = SlotKind::Fx;
            track (t).fx.push_back (slot);
            ASSERT_TRUE (main->pluginLoader().loadSlotFromFile (t, fx (i), testplugins::gain()));
            track (t).fx.back().name = "FX " + std::to_string (i + 1);
        }
    }

    std::vector<std::string> chainNames (int t)
    {
        std::vector<std::string> names;
        for (const auto& slot : track (t).fx)
            names.push_back (slot.name);
        return names;
    }

    std::unique_ptr<AppModel> model;
    std::unique_ptr<MainComponent> main;
};

} // namespace actionstest
