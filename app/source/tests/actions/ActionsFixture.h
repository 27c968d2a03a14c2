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
class ActionsTest : public ModelTest
{
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        main = std::make_unique<MainComponent> (*model, nullptr, nullptr, nullptr);
    }

    void releaseViews() override { main.reset(); }
    PluginLoader& slotLoader() override { return main->pluginLoader(); }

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

    std::unique_ptr<MainComponent> main;
};

} // namespace actionstest
