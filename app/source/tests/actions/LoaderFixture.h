#pragma once

// The real model (audio started) and a plug-in loader on a fresh HOME, without a main
// component: the loader's seams apply rack commands and edits to the model's controller,
// rebuild the real graph, and record everything else (refreshes, pages, status lines) for the
// tests to read.

#include "PluginLoader.h"
#include "TestPlugins.h"
#include "TestSupport.h"
#include "hosting/SupportFolders.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace actionstest
{
using quor::core::SlotKind;
using quor::core::SlotSelection;

constexpr SlotSelection kVoice{ SlotKind::Voice, 0 };
inline SlotSelection fx (int i)
{
    return { SlotKind::Fx, i };
}

// A preset card of the test synth whose state file is `loadRef` in the library.
inline quor::library::BrowserCard synthPresetCard (const std::string& title,
                                                   const std::string& loadRef)
{
    quor::library::BrowserCard card;
    card.title = title;
    card.vendor = "Kavra";
    card.product = "KavraTestSynth";
    card.kind = "instrument";
    card.loadMechanism = "quor_state";
    card.loadRef = loadRef;
    card.pluginPath = testplugins::synth().getFullPathName().toStdString();
    return card;
}

// The real model on a fresh HOME with the test plug-ins remembered as chosen (sets and cards
// name them in the build), and the helpers that pick and fill its slots through `slotLoader()`.
class ModelTest : public testsupport::TempHome
{
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        testplugins::rememberTestPluginsAsChosen();
        model = std::make_unique<AppModel>();
    }

    void TearDown() override
    {
        releaseViews();
        testsupport::pumpPendingMessages();
        model.reset();
        TempHome::TearDown();
    }

    // What the fixture built on the model goes before the model.
    virtual void releaseViews() = 0;
    virtual PluginLoader& slotLoader() = 0;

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
        ASSERT_TRUE (slotLoader().loadSlotFromFile (t, kVoice, file));
    }

    std::unique_ptr<AppModel> model;
};

class LoaderTest : public ModelTest
{
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        loader = std::make_unique<PluginLoader> (*model, seams());
    }

    void releaseViews() override { loader.reset(); }
    PluginLoader& slotLoader() override { return *loader; }

    PluginLoader::Seams seams()
    {
        PluginLoader::Seams s;
        s.applyCommand = [this] (const quor::core::RackCommand& c) { model->controller.apply (c); };
        s.applyEdit = [this] (const quor::core::SlotEdit& e) { model->controller.apply (e); };
        s.refresh = [this] { ++refreshes; };
        s.setMode = [this] (quor::ui::Mode m) { modes.push_back (m); };
        s.rebuildGraph = [this] { model->engine.rebuildGraph (model->host, rack()); };
        s.closeEditorWindow = [this] { ++editorCloses; };
        s.libraryRoot = [] { return quor::app::supportDir().getChildFile ("Library"); };
        s.currentSetFolder = [this] { return setFolder; };
        s.showPluginStatus = [this] (const juce::String& t) { shownPluginStatus = t; };
        s.showPresetStatus = [this] (const juce::String& t) { shownPresetStatus = t; };
        return s;
    }

    std::unique_ptr<PluginLoader> loader;
    juce::File setFolder; // the set open now, as the window would say
    int refreshes = 0;
    int editorCloses = 0;
    std::vector<quor::ui::Mode> modes;
    juce::String shownPluginStatus;
    juce::String shownPresetStatus;
};

} // namespace actionstest
