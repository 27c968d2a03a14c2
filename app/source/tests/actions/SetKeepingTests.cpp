// Saves that keep everything a set holds, and say what failed when they cannot: effects past the
// chain limit, state files Kavra could not restore, files carried from the set's folder into a
// new one, and saves onto full, read-only or size-limited drives, through the main component's
// set actions on real folders.

#include "SetActionsFixture.h"
#include "quor/testing/FileFaults.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <unistd.h>
#include <utility>

namespace
{
using namespace actionstest;
using testplugins::LogCapture;
namespace fs = std::filesystem;
using nlohmann::json;

constexpr auto kChain = static_cast<int> (quor::core::Track::kMaxEffects);

json chainOf (const juce::File& set, int track)
{
    const auto document = projectOf (set);
    for (const auto& element : document.at ("tracks"))
        if (element.at ("index") == track)
            return element.at ("fx");
    return json::array();
}

// The gain plug-in's state at a gain, and the values the host then describes for it.
struct GainState
{
    std::string bytes;
    json values;
};

GainState gainState (float gain)
{
    JucePluginHost scratch;
    std::string name;
    std::vector<quor::core::ParameterDescriptor> descriptors;
    const quor::core::SlotSelection slot{ quor::core::SlotKind::Fx, 0 };
    EXPECT_TRUE (scratch.loadSlotVst3 (0, slot, testplugins::gain(), name, descriptors));
    scratch.setParameterValue (0, slot, "p0", gain);
    juce::MemoryBlock block;
    scratch.slotInstance (0, slot)->getStateInformation (block);
    GainState state{ std::string (static_cast<const char*> (block.getData()), block.getSize()),
                     json::object() };
    for (const auto& [id, value] : scratch.currentSlotValues (0, slot))
        state.values[id] = static_cast<double> (value);
    return state;
}

// ---------------------------------------------------------------------------------------------
// Effects past the chain limit

struct ChainCase
{
    bool saveAs; // else saved over the same folder
    int effects;
};

std::string nameOf (const ::testing::TestParamInfo<ChainCase>& info)
{
    return (info.param.saveAs ? "SaveAs" : "SaveOver") + std::to_string (info.param.effects);
}

class LongChains
    : public SetActions
    , public ::testing::WithParamInterface<ChainCase>
{
protected:
    static constexpr float kGains[] = { 0.25f, 0.5f, 0.75f, 0.125f };

    // A set written by hand whose track 2 (index 1) holds the synth and `effects` gain effects,
    // each with its own state file, name, parameters (the values its state gives), bypass,
    // preset, state_ref and a member Kavra does not know.
    json writeChain (const juce::File& set, int effects)
    {
        GainState states[4];
        for (int g = 0; g < 4; ++g)
            states[g] = gainState (kGains[g]);
        fs::create_directories (pathOf (set) / "plugin-states");
        json fx = json::array();
        for (int j = 0; j < effects; ++j)
        {
            const auto ref = "fx-chain-" + std::to_string (j) + ".vststate";
            const auto& state = states[j % 4];
            fx.push_back (
                { { "bypassed", j % 5 == 4 },
                  { "identity",
                    { { "format", "vst3" },
                      { "path", testplugins::gain().getFullPathName().toStdString() } } },
                  { "input_channel_base", -1 },
                  { "input_device", nullptr },
                  { "kind", "Fx" },
                  { "name", "FX " + std::to_string (j + 1) },
                  { "parameters", state.values },
                  { "preset_name", "Preset " + std::to_string (j) },
                  { "state_ref", ref },
                  { "target_type", "VstFx" },
                  { "template_ref", nullptr },
                  { "later_member", { { "j", j }, { "deep", { 1, { { "x", true } } } } } } });
            std::ofstream (pathOf (set) / "plugin-states" / ref, std::ios::binary) << state.bytes;
        }
        const json document{
            { "schema_version", 1 },
            { "name", "Chain" },
            { "tracks",
              { { { "index", 1 },
                  { "voice",
                    { { "identity",
                        { { "format", "vst3" },
                          { "path", testplugins::synth().getFullPathName().toStdString() } } },
                      { "name", "Synth" },
                      { "target_type", "VstInstrument" } } },
                  { "fx", fx } } } }
        };
        EXPECT_TRUE (testsupport::writeRaw (set.getChildFile ("project.json"), document.dump (2)));
        return fx;
    }

    // The first 32 effects are loaded and play (the bypassed ones loaded, out of the graph)
    // with their states' values; the others are not loaded.
    void expectFirstEffectsPlay (int effects)
    {
        ASSERT_EQ (track (1).fx.size(), static_cast<std::size_t> (kChain));
        std::size_t playing = 1; // the voice leads the chain, then the effects not bypassed
        for (int j = 0; j < effects; ++j)
        {
            SCOPED_TRACE (j);
            EXPECT_EQ (model->host.hasPlugin (1, fx (j)), j < kChain);
            if (j >= kChain)
                continue;
            EXPECT_FLOAT_EQ (model->host.currentSlotValues (1, fx (j))["p0"], kGains[j % 4]);
            playing += j % 5 == 4 ? 0 : 1;
        }
        ASSERT_NE (model->engine.currentGraph(), nullptr);
        EXPECT_EQ (model->engine.currentGraph()->tracks[1].chain.size(), playing);
    }
};

// A set with more effects on a track than the chain holds, saved over its folder or as a new
// set: after the save and a reload, every effect of the original file is in the new one with
// the same members and values and its state file beside it, and the first 32 play.
TEST_P (LongChains, EveryEffectOfTheFileIsInTheSavedSet)
{
    const auto [saveAs, effects] = GetParam();
    const auto set = sets().getChildFile ("Chain.quorrack");
    const auto original = writeChain (set, effects);

    LogCapture log;
    main->loadSetFrom (set);
    const auto note = "track 2 holds more than 32 effects: " + juce::String (effects - kChain) +
                      " after the first 32 are kept in the set but not loaded";
    EXPECT_TRUE (log.contains ("Quor Rack: " + note)) << log.text();
    EXPECT_TRUE (main->setProblem().contains ("T" + note.substring (1))) << main->setProblem();
    expectFirstEffectsPlay (effects);

    const auto saved = saveAs ? sets().getChildFile ("Copy.quorrack") : set;
    LogCapture saving;
    main->saveSetTo (saved);
    ASSERT_EQ (main->currentSet(), saved) << main->setProblem();
    EXPECT_FALSE (saving.text().contains ("save failed")) << saving.text();

    const auto written = chainOf (saved, 1);
    ASSERT_EQ (written.size(), original.size());
    for (int j = 0; j < effects; ++j)
    {
        SCOPED_TRACE ("effect " + std::to_string (j));
        const auto& before = original[(std::size_t) j];
        const auto& after = written[(std::size_t) j];
        // A loaded effect is written from the model, which keeps no member it does not know.
        for (const auto& [key, value] : before.items())
        {
            if (j < kChain && key == "later_member")
                continue;
            EXPECT_EQ (after.at (key), value) << key;
        }
        if (j >= kChain)
        {
            EXPECT_EQ (after, before);
        }
        const auto ref = after.at ("state_ref").get<std::string>();
        const auto file = pathOf (saved) / "plugin-states" / ref;
        ASSERT_TRUE (fs::is_regular_file (file)) << ref;
        if (j >= kChain)
        {
            EXPECT_EQ (bytesOf (file), bytesOf (pathOf (set) / "plugin-states" / ref));
        }
    }

    main->doNewSet();
    main->loadSetFrom (saved);
    expectFirstEffectsPlay (effects);
    EXPECT_EQ (model->project.keptEffects.at (1).size(),
               static_cast<std::size_t> (effects - kChain));
}

INSTANTIATE_TEST_SUITE_P (SetActions, LongChains,
                          ::testing::Values (ChainCase{ false, 33 }, ChainCase{ false, 40 },
                                             ChainCase{ false, 100 }, ChainCase{ true, 33 },
                                             ChainCase{ true, 40 }, ChainCase{ true, 100 }),
                          nameOf);

// Chain elements that are no readable effect, where a set keeps them unread: past the limit.
class UnreadableKeptEffects : public LongChains
{
protected:
    static std::vector<std::pair<const char*, json>> kinds()
    {
        json deep = "id";
        for (int i = 0; i < 9; ++i)
            deep = json::array ({ deep });
        return {
            { "a number", 5 },
            { "text", "an effect" },
            { "null", nullptr },
            { "an array", json::array ({ 1, { { "name", "x" } } }) },
            { "a name that is a number", { { "name", 5 }, { "state_ref", "fx-named.vststate" } } },
            { "a unique_id nested nine deep",
              { { "name", "Deep" },
                { "identity",
                  { { "format", "vst3" },
                    { "path", testplugins::gain().getFullPathName().toStdString() },
                    { "unique_id", deep } } },
                { "state_ref", "fx-deep.vststate" } } },
        };
    }
};

// Each kind of element that is no readable effect, kept past a full chain: the musician removes
// a loaded effect and saves, which brings it into the chain's limit. The set loads again, the
// element is in it as read, listed in the load note and never loaded, and its state file (when
// it names one) stays the set's, also through Save As.
TEST_F (UnreadableKeptEffects, AnEditedChainStillLoadsAndKeepsTheElementAsRead)
{
    int round = 0;
    for (const auto& [name, odd] : kinds())
    {
        SCOPED_TRACE (name);
        main->doNewSet();
        const auto set = sets().getChildFile ("Odd" + juce::String (++round) + ".quorrack");
        writeChain (set, kChain + 1);
        auto document = projectOf (set);
        document["tracks"][0]["fx"][(std::size_t) kChain] = odd;
        ASSERT_TRUE (testsupport::writeRaw (set.getChildFile ("project.json"), document.dump (2)));
        const auto ref = odd.is_object() ? odd.value ("state_ref", "") : std::string();
        const auto stateFile = pathOf (set) / "plugin-states" / ref;
        if (!ref.empty())
            std::ofstream (stateFile, std::ios::binary) << "the kept effect's state";

        main->loadSetFrom (set);
        ASSERT_EQ (main->currentSet(), set) << main->setProblem();
        ASSERT_EQ (track (1).fx.size(), (std::size_t) kChain);
        select (1, fx (0));
        main->doRemoveFx();
        main->saveSetTo (set);
        ASSERT_EQ (main->currentSet(), set) << main->setProblem();
        EXPECT_EQ (chainOf (set, 1)[(std::size_t) kChain - 1], odd);

        main->doNewSet();
        LogCapture log;
        main->loadSetFrom (set);
        ASSERT_EQ (main->currentSet(), set) << main->setProblem();
        const juce::String note = "rack 2, effect 32 is not a readable effect; it is kept in the "
                                  "set as it is but not loaded";
        EXPECT_TRUE (log.contains ("Quor Rack: t" + note)) << log.text();
        EXPECT_TRUE (main->setProblem().contains ("T" + note + ".")) << main->setProblem();
        EXPECT_EQ (track (1).fx.size(), (std::size_t) kChain - 1);
        EXPECT_EQ (track (1).fx.front().name, "FX 2");
        for (int j = 0; j < kChain - 1; ++j)
            EXPECT_TRUE (model->host.hasPlugin (1, fx (j))) << j;
        EXPECT_FALSE (model->host.hasPlugin (1, fx (kChain - 1)));
        EXPECT_EQ (model->project.keptEffects.at (1), std::vector<json>{ odd });

        const auto copy = sets().getChildFile ("Copy" + juce::String (round) + ".quorrack");
        main->saveSetTo (copy);
        ASSERT_EQ (main->currentSet(), copy) << main->setProblem();
        EXPECT_EQ (chainOf (copy, 1)[(std::size_t) kChain - 1], odd);
        if (!ref.empty())
        {
            EXPECT_EQ (bytesOf (stateFile), "the kept effect's state");
            EXPECT_EQ (bytesOf (pathOf (copy) / "plugin-states" / ref), "the kept effect's state");
        }
    }
}

// ---------------------------------------------------------------------------------------------
// A slot whose plug-in was not found, filled again

enum class Road
{
    card,    // the plug-in card of the plug-in the set names
    file,    // its file
    another, // another plug-in's file
    preset   // a preset card of the plug-in the set names
};

struct FillCase
{
    bool effect; // else the voice
    Road road;
};

std::string fillName (const FillCase& c)
{
    static const char* roads[] = { "Card", "File", "AnotherPlugIn", "Preset" };
    return std::string (c.effect ? "Effect" : "Voice") + roads[(int) c.road];
}

std::string fillName (const ::testing::TestParamInfo<FillCase>& info)
{
    return fillName (info.param);
}

void PrintTo (const FillCase& c, std::ostream* out)
{
    *out << fillName (c);
}

std::string stateOf (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock block;
    instance.getStateInformation (block);
    return { static_cast<const char*> (block.getData()), block.getSize() };
}

// A set whose voice (or effect) plug-in is not found at the path it names, saved with a sound of
// its own; the musician then loads a plug-in or preset into that slot and saves. The plug-in the
// set names (from its card or its file) plays the saved sound at once, the save keeps that file
// byte for byte, and the set plays it after a reload. Another plug-in or a preset takes a fresh
// state name, and the old file stays in the folder byte for byte.
class UnresolvedSlots
    : public SetActions
    , public ::testing::WithParamInterface<FillCase>
{
};

TEST_P (UnresolvedSlots, KeepTheirSoundUntilTheMusicianReplacesIt)
{
    const auto [effect, road] = GetParam();
    const auto slot = effect ? fx (0) : kVoice;
    const auto named = effect ? testplugins::gain() : testplugins::synth();
    const auto other = effect ? testplugins::synth() : testplugins::gain();
    const float sound = effect ? 0.25f : 0.3f;
    const float presetSound = 0.8f;

    loadVoice (0);
    if (effect)
        loadEffects (0, 1);
    model->controller.apply (quor::core::SetParameter{ 0, slot, "p0", sound });
    testsupport::pumpMessagesUntil ([] { return false; }, 300);
    const auto set = sets().getChildFile ("Held.quorrack");
    main->saveSetTo (set);
    ASSERT_EQ (main->currentSet(), set) << main->setProblem();
    const auto ref = track (0).slotAt (slot)->stateRef;
    const auto file = pathOf (set) / "plugin-states" / ref;
    const auto saved = bytesOf (file);
    ASSERT_FALSE (saved.empty());

    // A preset of the named plug-in with another sound, from a slot of another track.
    const auto presetFile = home.getChildFile ("preset.vststate");
    ASSERT_TRUE (main->pluginLoader().loadSlotFromFile (15, kVoice, named));
    model->host.setParameterValue (15, kVoice, "p0", presetSound);
    testsupport::pumpMessagesUntil ([] { return false; }, 300);
    ASSERT_TRUE (model->host.saveSlotState (15, kVoice, presetFile));

    auto document = projectOf (set);
    auto& identity = effect ? document["tracks"][0]["fx"][0]["identity"]
                            : document["tracks"][0]["voice"]["identity"];
    identity["path"] = "/gone/" + named.getFileName().toStdString();
    ASSERT_TRUE (testsupport::writeRaw (set.getChildFile ("project.json"), document.dump (2)));
    main->doNewSet();
    main->loadSetFrom (set);
    ASSERT_FALSE (model->host.hasPlugin (0, slot)) << "the plug-in was found";
    ASSERT_TRUE (track (0).slotAt (slot)->stateHeld);
    select (0, slot);

    const auto product = named.getFileNameWithoutExtension().toStdString();
    switch (road)
    {
        case Road::card:
        {
            quor::library::PluginCard card;
            card.vendor = "Kavra";
            card.product = product;
            card.type = effect ? "fx" : "instrument";
            card.path = named.getFullPathName().toStdString();
            main->pluginLoader().doLoadPluginCard (card, {});
            break;
        }
        case Road::file:
            ASSERT_TRUE (main->pluginLoader().loadSlotFromFile (0, slot, named));
            break;
        case Road::another:
            ASSERT_TRUE (main->pluginLoader().loadSlotFromFile (0, slot, other));
            break;
        case Road::preset:
        {
            auto card = synthPresetCard ("Other sound", "other.vststate");
            card.product = product;
            card.kind = effect ? "fx" : "instrument";
            card.pluginPath = named.getFullPathName().toStdString();
            main->pluginLoader().doLoadPreset (card, presetFile, {});
            break;
        }
    }
    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&] { return model->host.hasPlugin (0, slot); }));
    const bool same = road == Road::card || road == Road::file;
    const auto playing = same ? sound : road == Road::preset ? presetSound : -1.0f;
    if (playing >= 0.0f)
    {
        EXPECT_NEAR (model->host.currentSlotValues (0, slot)["p0"], playing, 1e-4f);
    }
    EXPECT_FALSE (track (0).slotAt (slot)->stateHeld);
    EXPECT_EQ (track (0).slotAt (slot)->stateRef == ref, same);

    main->saveSetTo (set);
    ASSERT_EQ (main->currentSet(), set) << main->setProblem();
    EXPECT_EQ (bytesOf (file), saved) << "the slot's file was written over";
    const auto newRef = track (0).slotAt (slot)->stateRef;
    EXPECT_TRUE (fs::is_regular_file (pathOf (set) / "plugin-states" / newRef)) << newRef;

    main->doNewSet();
    LogCapture loading;
    main->loadSetFrom (set);
    EXPECT_FALSE (loading.text().contains ("with problems")) << loading.text();
    ASSERT_TRUE (model->host.hasPlugin (0, slot));
    const auto instance = model->host.slotInstance (0, slot);
    EXPECT_EQ (instance->getPluginDescription().name,
               (road == Road::another ? other : named).getFileNameWithoutExtension());
    if (playing >= 0.0f)
    {
        EXPECT_NEAR (model->host.currentSlotValues (0, slot)["p0"], playing, 1e-4f);
    }
    if (same)
    {
        EXPECT_EQ (stateOf (*instance), saved) << "the plug-in does not play the saved sound";
    }
    EXPECT_EQ (bytesOf (file), saved);
}

INSTANTIATE_TEST_SUITE_P (
    SetActions, UnresolvedSlots,
    ::testing::Values (FillCase{ false, Road::card }, FillCase{ false, Road::file },
                       FillCase{ false, Road::another }, FillCase{ false, Road::preset },
                       FillCase{ true, Road::card }, FillCase{ true, Road::file },
                       FillCase{ true, Road::another }, FillCase{ true, Road::preset }),
    [] (const ::testing::TestParamInfo<FillCase>& info) { return fillName (info); });

// ---------------------------------------------------------------------------------------------
// State files Kavra could not restore

// The bytes of a regular file, read in blocks and hashed (one is 256 MB), for "carried as it
// was" where the copy is a file of its own; "gone" when there is no regular file.
std::string contentOf (const fs::path& file)
{
    const auto print = fingerprint (file);
    if (!fs::is_regular_file (fs::symlink_status (file)))
        return "gone";
    return print.substr (print.find (' ', print.find (' ') + 1) + 1);
}

std::string stateRefOf (const juce::File& set, int track)
{
    const auto document = projectOf (set);
    for (const auto& element : document.at ("tracks"))
        if (element.at ("index") == track)
            return element.at ("voice").at ("state_ref").get<std::string>();
    return {};
}

// Six voices whose state files Kavra cannot restore, one of them a file the musician may not
// read (the set is loaded and saved as the user nobody; the tests run as root, who may read any
// file), saved over the set or as another set after every other voice's value was changed: the
// load note names each slot and its cause and says the file stays in the set. A voice left alone
// still names its file, which is as it was (carried into the other set byte for byte; a link
// stays a link to the same place, on either save; a FIFO holds no bytes and stays behind, as any
// save leaves it), and no state file of its plug-in appears. A changed voice's sound is saved
// under a new name, its old file is left where it was as it was (not carried into the other
// set), and the save says so. Once the permission is given back, the set plays the file's sound
// again, the link is still held, and the changed voices play their new sound.
class UnrestoredStates
    : public SetActions
    , public ::testing::WithParamInterface<bool>
{
};

TEST_P (UnrestoredStates, StayTheSlotsFilesThroughASave)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "not root: cannot load the set as another user";
    const bool saveAs = GetParam();
    // What a save leaves at the file's name: the file (byte for byte), the same link, nothing.
    enum class Kept
    {
        file,
        link,
        nothing
    };
    const struct
    {
        const char* name;
        std::function<void (const fs::path& file, const fs::path& good)> make;
        const char* reason;
        Kept kept = Kept::file;
    } cases[] = {
        { "over 256 MB (sparse)",
          [] (const fs::path& f, const fs::path&)
          { fs::resize_file (f, JucePluginHost::kMaxStateFileBytes + 1); },
          "it is larger than 256 MB" },
        { "empty", [] (const fs::path& f, const fs::path&) { fs::resize_file (f, 0); },
          "it is empty or damaged" },
        { "cut short",
          [] (const fs::path& f, const fs::path&) { fs::resize_file (f, fs::file_size (f) / 2); },
          "it is empty or damaged" },
        { "a link",
          [] (const fs::path& f, const fs::path& good)
          {
              fs::remove (f);
              fs::create_symlink (good, f);
          },
          "it is a symbolic link, not a plain file", Kept::link },
        { "a FIFO",
          [] (const fs::path& f, const fs::path&)
          {
              fs::remove (f);
              ASSERT_EQ (::mkfifo (f.c_str(), 0644), 0);
          },
          "it is a FIFO, not a plain file", Kept::nothing },
        { "no read permission (EACCES)",
          [] (const fs::path& f, const fs::path&) { fs::permissions (f, fs::perms::none); },
          "it could not be opened (permission denied)" },
    };
    constexpr int kCases = static_cast<int> (std::size (cases));
    constexpr int kNoPermission = kCases - 1;
    // Over 256 MB, cut short and the FIFO are changed; the others are left alone.
    const auto changed = [] (int t) { return t % 2 == 0; };

    // The musician's own folder, made by root here and handed to nobody.
    const auto shared = home.getChildFile ("shared");
    const auto set = shared.getChildFile ("Odd.quorrack");
    for (int t = 0; t < kCases; ++t)
    {
        loadVoice (t);
        model->controller.apply (quor::core::SetParameter{ t, kVoice, "p0", 0.3f });
    }
    testsupport::pumpMessagesUntil ([] { return false; }, 300);
    main->saveSetTo (set);
    ASSERT_EQ (main->currentSet(), set) << main->setProblem();

    const auto good = pathOf (home) / "good.vststate";
    std::map<int, std::string> names;
    for (int t = 0; t < kCases; ++t)
    {
        names[t] = track (t).voice->stateRef;
        const auto file = pathOf (set) / "plugin-states" / names[t];
        if (t == 0)
            fs::copy_file (file, good);
        cases[t].make (file, good);
    }
    ASSERT_TRUE (
        chownAll (pathOf (shared), quor::testing::nobodyUserId(), quor::testing::nobodyGroupId()));
    std::map<int, std::string> before;
    for (int t = 0; t < kCases; ++t)
        before[t] = fingerprint (pathOf (set) / "plugin-states" / names[t]);
    const auto goodBefore = fingerprint (good);
    const auto saved = saveAs ? shared.getChildFile ("Copy.quorrack") : set;

    {
        const quor::testing::ScopedUnprivileged nobody;
        ASSERT_TRUE (nobody.active());
        main->doNewSet();
        LogCapture loading;
        main->loadSetFrom (set);
        ASSERT_EQ (main->currentSet(), set);
        EXPECT_TRUE (main->setProblem().startsWith ("The set loaded, but not all of it"))
            << main->setProblem();
        // The window names the first five and counts the others; the log tells each.
        EXPECT_TRUE (main->setProblem().contains ("; and 1 more.")) << main->setProblem();
        EXPECT_TRUE (main->setProblem().contains (
            "their files stay in the set as they are; once you change one of these plug-ins, a "
            "save writes its sound to a new file"))
            << main->setProblem();
        EXPECT_TRUE (loading.text().contains ("; the file stays the slot's and saves keep it as it "
                                              "is, until the plug-in's sound is changed or a "
                                              "plug-in or preset is loaded into the slot"))
            << loading.text();
        for (int t = 0; t < kCases; ++t)
        {
            SCOPED_TRACE (cases[t].name);
            const auto place = "track " + juce::String (t + 1) + ", voice";
            EXPECT_EQ (main->setProblem().contains (place + ": " + cases[t].reason), t < 5)
                << main->setProblem();
            EXPECT_TRUE (loading.text().contains ("Quor Rack: plugin state not restored for " +
                                                  place + " (" + names[t] +
                                                  "): " + cases[t].reason))
                << loading.text();
            ASSERT_TRUE (model->host.hasPlugin (t, kVoice));
            EXPECT_EQ (track (t).voice->stateRef, names[t]);
            EXPECT_NEAR (track (t).voice->parameters["p0"], 0.3f, 1e-6f)
                << "a fresh plug-in's values are not the set's";
            if (changed (t))
                model->controller.apply (quor::core::SetParameter{ t, kVoice, "p0", 0.6f });
        }
        testsupport::pumpMessagesUntil ([] { return false; }, 300);
        LogCapture saving;
        main->saveSetTo (saved);
        EXPECT_FALSE (saving.text().contains ("save failed")) << saving.text();
        ASSERT_EQ (main->currentSet(), saved) << main->setProblem();
        EXPECT_TRUE (main->setProblem().startsWith (
            "The set was saved, and a state file that was not restored was set aside"))
            << main->setProblem();
        for (int t = 0; t < kCases; ++t)
            EXPECT_EQ (main->setProblem().contains ("track " + juce::String (t + 1) +
                                                    ", voice: its file " + names[t]),
                       changed (t))
                << main->setProblem();
    }

    juce::StringArray expected;
    for (int t = 0; t < kCases; ++t)
    {
        SCOPED_TRACE (cases[t].name);
        const auto file = pathOf (saved) / "plugin-states" / names[t];
        const auto old = pathOf (set) / "plugin-states" / names[t];
        const bool kept = cases[t].kept != Kept::nothing;
        if (changed (t))
        {
            const auto newRef = stateRefOf (saved, t);
            EXPECT_NE (newRef, names[t]) << "the changed sound went under the unread file's name";
            EXPECT_TRUE (fs::is_regular_file (pathOf (saved) / "plugin-states" / newRef));
            expected.add (newRef);
            if (kept)
                EXPECT_EQ (fingerprint (old), before[t]) << "the unread file changed";
            if (!saveAs && kept)
                expected.add (names[t]);
            if (saveAs)
                EXPECT_EQ (fingerprint (file), "gone") << "the set-aside file was carried along";
            continue;
        }
        EXPECT_EQ (stateRefOf (saved, t), names[t]) << "the set no longer names the file";
        if (!kept)
            EXPECT_EQ (fingerprint (file), "gone");
        else if (saveAs && cases[t].kept == Kept::file)
            EXPECT_EQ (contentOf (file), contentOf (old));
        else
            EXPECT_EQ (fingerprint (file), before[t]);
        if (kept)
            expected.add (names[t]);
    }
    expected.sort (false);
    EXPECT_EQ (namesIn (saved.getChildFile ("plugin-states")), expected)
        << "a state file of an unchanged voice appeared, or one was lost";
    EXPECT_EQ (fingerprint (good), goodBefore) << "what the link points to changed";

    // The permission given back: the set plays the file's sound, the other unchanged files are
    // still held, and the changed voices play their new sound.
    fs::permissions (pathOf (saved) / "plugin-states" / names[kNoPermission],
                     fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    const quor::testing::ScopedUnprivileged nobody;
    main->doNewSet();
    main->loadSetFrom (saved);
    for (int t = 0; t < kCases; ++t)
    {
        SCOPED_TRACE (cases[t].name);
        ASSERT_TRUE (model->host.hasPlugin (t, kVoice));
        EXPECT_EQ (track (t).voice->stateHeld,
                   t != kNoPermission && cases[t].kept != Kept::nothing && !changed (t));
        if (changed (t))
            EXPECT_NEAR (model->host.currentSlotValues (t, kVoice)["p0"], 0.6f, 1e-4f);
    }
    EXPECT_NEAR (model->host.currentSlotValues (kNoPermission, kVoice)["p0"], 0.3f, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P (SetActions, UnrestoredStates, ::testing::Values (false, true),
                          [] (const ::testing::TestParamInfo<bool>& info)
                          { return info.param ? "SaveAs" : "SaveOver"; });

// ---------------------------------------------------------------------------------------------
// Files carried from the set's folder

// A set written by hand whose state files Kavra does not read: track 1's voice names a plug-in
// that is not installed, and track 2 keeps an effect past the chain limit. Each names its state
// file (`voiceRef`, `keptRef`), which the set holds. Returns the files' bytes by name.
std::map<std::string, std::string>
    writeUnreadSet (const juce::File& set, const std::string& voiceRef, const std::string& keptRef)
{
    const auto identity = [] (const char* path) {
        return json{ { "format", "vst3" }, { "path", path } };
    };
    json fx = json::array();
    for (int j = 0; j < kChain; ++j)
        fx.push_back (json::object());
    fx.push_back ({ { "identity", identity ("/gone/Kept.vst3") },
                    { "name", "Kept" },
                    { "state_ref", keptRef },
                    { "target_type", "VstFx" } });
    const json document{ { "schema_version", 1 },
                         { "tracks",
                           { { { "index", 0 },
                               { "voice",
                                 { { "identity", identity ("/gone/Gone.vst3") },
                                   { "name", "Gone" },
                                   { "state_ref", voiceRef },
                                   { "target_type", "VstInstrument" } } } },
                             { { "index", 1 }, { "fx", fx } } } } };
    EXPECT_TRUE (testsupport::writeRaw (set.getChildFile ("project.json"), document.dump (2)));
    const std::map<std::string, std::string> files{ { voiceRef, "voice state\n\x01" + voiceRef },
                                                    { keptRef, "kept state\n\x02" + keptRef } };
    fs::create_directories (pathOf (set) / "plugin-states");
    for (const auto& [name, bytes] : files)
        std::ofstream (pathOf (set) / "plugin-states" / name, std::ios::binary) << bytes;
    return files;
}

// The set's folder renamed or removed (in a file manager, or its drive unplugged) while the set
// is open, then Save or Save As: the files of the plug-ins not loaded here cannot be carried,
// so the save fails whole. The message names the folder that is gone and the files, nothing
// comes to the old place or the new one, and the renamed set, opened where it is now, saves
// whole.
TEST_F (SetActions, ASaveAfterTheSetsFolderIsGoneFailsWholeAndNamesTheFolder)
{
    const struct
    {
        const char* name;
        bool removed; // else renamed
        bool saveAs;  // else Save
    } cases[] = {
        { "renamed, then Save", false, false },
        { "renamed, then Save As", false, true },
        { "removed, then Save", true, false },
        { "removed, then Save As", true, true },
    };
    int round = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto folder = home.getChildFile ("drive" + juce::String (++round));
        const auto set = folder.getChildFile ("Set.quorrack");
        const auto files = writeUnreadSet (set, "voice-gone.vststate", "fx-kept.vststate");
        main->loadSetFrom (set);
        ASSERT_EQ (main->currentSet(), set);
        ASSERT_FALSE (model->host.hasPlugin (0, kVoice));
        loadVoice (2); // a plug-in loaded here, whose state the save writes

        const auto moved = folder.getChildFile ("Moved.quorrack");
        if (c.removed)
            fs::remove_all (pathOf (set));
        else
            fs::rename (pathOf (set), pathOf (moved));
        const auto before = filesUnder (folder);
        const auto names = namesIn (folder);

        const auto target = c.saveAs ? folder.getChildFile ("Copy.quorrack") : set;
        LogCapture log;
        if (c.saveAs)
            main->saveSetTo (target);
        else
            main->doSave();
        EXPECT_TRUE (logged (log, "Quor Rack save failed: ")) << log.text();
        EXPECT_TRUE (logged (log, "Quor Rack: the set's folder " + set.getFullPathName() +
                                      " is gone: cannot carry the plugin state"))
            << log.text();
        const auto problem = main->setProblem();
        std::cout << "[ message  ] " << problem.replace ("\n", ": ") << "\n";
        EXPECT_TRUE (problem.startsWith ("Couldn't save the set\nThe set's folder " +
                                         set.getFullPathName() +
                                         " is gone (renamed, moved or its drive removed), so 2 "
                                         "plug-in states it held could not be carried"))
            << problem;
        for (const auto& [name, bytes] : files)
            EXPECT_TRUE (problem.contains ("plugin-states/" + name)) << problem;
        EXPECT_TRUE (problem.endsWith ("The set on disk was not changed.")) << problem;
        EXPECT_EQ (main->currentSet(), set);
        EXPECT_FALSE (set.exists()) << "something at the old place claims to be the set";
        EXPECT_FALSE (target.exists());
        EXPECT_EQ (namesIn (folder), names) << "something was left beside";
        EXPECT_TRUE (filesUnder (folder) == before) << "the renamed set changed";
        if (c.removed)
            continue;

        main->loadSetFrom (moved);
        const auto copy = folder.getChildFile ("Copy.quorrack");
        main->saveSetTo (copy);
        ASSERT_EQ (main->currentSet(), copy) << main->setProblem();
        for (const auto& [name, bytes] : files)
            EXPECT_EQ (bytesOf (pathOf (copy) / "plugin-states" / name), bytes) << name;
    }
}

// A file the set names but did not hold when it was opened is nothing to carry: Save As
// carries the other and succeeds, as Save over the set does.
TEST_F (SetActions, AStateFileTheSetNeverHeldIsNothingToCarry)
{
    const auto set = sets().getChildFile ("Set.quorrack");
    const auto files = writeUnreadSet (set, "voice-never.vststate", "fx-kept.vststate");
    fs::remove (pathOf (set) / "plugin-states" / "voice-never.vststate");
    main->loadSetFrom (set);

    for (const auto& target : { sets().getChildFile ("Copy.quorrack"), set })
    {
        SCOPED_TRACE (target.getFileName());
        LogCapture log;
        main->saveSetTo (target);
        ASSERT_EQ (main->currentSet(), target) << main->setProblem();
        EXPECT_FALSE (log.text().contains ("save failed")) << log.text();
        EXPECT_EQ (bytesOf (pathOf (target) / "plugin-states" / "fx-kept.vststate"),
                   files.at ("fx-kept.vststate"));
        EXPECT_FALSE (fs::exists (pathOf (target) / "plugin-states" / "voice-never.vststate"));
        EXPECT_EQ (projectOf (target)["tracks"][0]["voice"]["state_ref"], "voice-never.vststate");
    }
}

// The set's folder emptied while the set is open with held files (a voice whose plug-in is not
// installed here and an effect kept past the chain limit): its files deleted in place, or the
// folder replaced by an empty one of the same name. No save writes a set naming a file it lacks:
// Save, Save As onto the same name and Save As into a new folder each fail whole, naming the
// held files (Save over the replaced folder is refused before, as it is not the one the set
// was opened from), and leave the folder there as it was. With the files back, Save writes a set
// that holds every file it names.
TEST_F (SetActions, ASaveNeverNamesAHeldFileTheSetsFolderLostSinceItWasOpened)
{
    int round = 0;
    for (const bool replaced : { false, true })
    {
        SCOPED_TRACE (replaced ? "replaced by an empty folder" : "emptied in place");
        const auto tag = juce::String (++round);
        const auto set = sets().getChildFile ("Held" + tag + ".quorrack");
        const auto files = writeUnreadSet (set, "voice-gone.vststate", "fx-kept.vststate");
        main->loadSetFrom (set);
        ASSERT_EQ (main->currentSet(), set) << main->setProblem();
        ASSERT_TRUE (track (0).voice->stateHeld);
        loadVoice (2); // a plug-in loaded here, whose state every save writes

        const auto away = home.getChildFile ("away" + tag + ".quorrack");
        if (replaced)
        {
            fs::rename (pathOf (set), pathOf (away));
            ASSERT_TRUE (set.createDirectory());
        }
        else
        {
            fs::copy (pathOf (set), pathOf (away), fs::copy_options::recursive);
            for (const auto& [name, bytes] : files)
                fs::remove (pathOf (set) / "plugin-states" / name);
        }
        const auto before = filesUnder (set);
        const auto copy = sets().getChildFile ("Copy" + tag + ".quorrack");
        const std::pair<const char*, std::function<void()>> roads[] = {
            { "Save", [&] { main->doSave(); } },
            { "Save As onto its name", [&] { main->saveSetTo (set); } },
            { "Save As into a new folder", [&] { main->saveSetTo (copy); } },
        };
        for (const auto& [road, save] : roads)
        {
            SCOPED_TRACE (road);
            LogCapture log;
            save();
            EXPECT_TRUE (logged (log, "Quor Rack save failed: ")) << log.text();
            const auto problem = main->setProblem();
            std::cout << "[ message  ] " << problem.replace ("\n", ": ") << "\n";
            if (replaced && juce::String (road) == "Save")
                EXPECT_TRUE (problem.contains ("is not the folder the set was opened from"))
                    << problem;
            else
                for (const auto& [name, bytes] : files)
                    EXPECT_TRUE (problem.contains ("plugin-states/" + name)) << problem;
            EXPECT_TRUE (problem.contains ("The set on disk was not changed") ||
                         problem.contains ("nothing was written"))
                << problem;
            EXPECT_EQ (main->currentSet(), set);
            EXPECT_TRUE (filesUnder (set) == before) << "the folder there changed";
            EXPECT_FALSE (copy.exists());
        }

        // The files back where the set was opened from: Save writes them all.
        if (replaced)
        {
            ASSERT_TRUE (set.deleteRecursively());
            fs::rename (pathOf (away), pathOf (set));
        }
        else
        {
            for (const auto& [name, bytes] : files)
                fs::copy_file (pathOf (away) / "plugin-states" / name,
                               pathOf (set) / "plugin-states" / name);
        }
        LogCapture log;
        main->doSave();
        EXPECT_FALSE (log.text().contains ("save failed")) << main->setProblem();
        for (const auto& [name, bytes] : files)
            EXPECT_EQ (bytesOf (pathOf (set) / "plugin-states" / name), bytes) << name;
        EXPECT_EQ (projectOf (set)["tracks"][0]["voice"]["state_ref"], "voice-gone.vststate");
        main->doNewSet();
    }
}

// Kept state names up to the longest a file name may be, of a voice whose plug-in is not
// installed and of an effect past the chain limit: Save As carries each file byte for byte
// into a set that names it, a save over that set keeps it, and nothing else is left beside.
TEST_F (SetActions, SaveAsCarriesKeptStatesWhateverTheLengthOfTheirNames)
{
    for (const std::size_t bytes : { 200, 232, 240, 255 })
    {
        SCOPED_TRACE (std::to_string (bytes) + " bytes");
        const auto length = juce::String ((int) bytes);
        const auto set = sets().getChildFile ("Long" + length + ".quorrack");
        const auto voiceRef = std::string (bytes - 9, 'v') + ".vststate";
        const auto keptRef = std::string (bytes - 9, 'k') + ".vststate";
        const auto files = writeUnreadSet (set, voiceRef, keptRef);
        main->loadSetFrom (set);

        const auto copy = sets().getChildFile ("Copy" + length + ".quorrack");
        for (int save = 0; save < 2; ++save)
        {
            LogCapture log;
            main->saveSetTo (copy);
            ASSERT_EQ (main->currentSet(), copy) << main->setProblem();
            EXPECT_FALSE (log.text().contains ("save failed")) << log.text();
            for (const auto& [name, content] : files)
                EXPECT_EQ (bytesOf (pathOf (copy) / "plugin-states" / name), content);
            EXPECT_EQ (namesIn (copy.getChildFile ("plugin-states")),
                       juce::StringArray (juce::String (keptRef), juce::String (voiceRef)));
            EXPECT_EQ (projectOf (copy)["tracks"][0]["voice"]["state_ref"], voiceRef);
            EXPECT_EQ (chainOf (copy, 1)[(std::size_t) kChain]["state_ref"], keptRef);
        }
    }
}

// A state file of the set that cannot be read when the set is saved as a new one (the set is
// opened and saved as the user nobody; the tests run as root, who may read any file): the save
// fails whole, and the message names that file in the set it comes from, with the cause.
TEST_F (SetActions, SaveAsOfASetWithAStateItCannotReadNamesThatFileInTheOldSet)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "not root: cannot load the set as another user";
    const auto shared = home.getChildFile ("shared");
    const auto set = shared.getChildFile ("Set.quorrack");
    writeUnreadSet (set, "voice-gone.vststate", "fx-kept.vststate");
    fs::permissions (pathOf (set) / "plugin-states" / "voice-gone.vststate", fs::perms::none);
    ASSERT_TRUE (
        chownAll (pathOf (shared), quor::testing::nobodyUserId(), quor::testing::nobodyGroupId()));
    // Someone else's file, which the user may neither read nor link (fs.protected_hardlinks):
    // a file of their own would go along as a hard link.
    ASSERT_EQ (::lchown ((pathOf (set) / "plugin-states" / "voice-gone.vststate").c_str(), 0, 0),
               0);

    const quor::testing::ScopedUnprivileged nobody;
    ASSERT_TRUE (nobody.active());
    main->loadSetFrom (set);
    ASSERT_EQ (main->currentSet(), set);
    const auto copy = shared.getChildFile ("Copy.quorrack");
    main->saveSetTo (copy);
    EXPECT_EQ (main->setProblem(), "Couldn't save the set\n1 plug-in state could not be read in " +
                                       set.getFullPathName() +
                                       ": plugin-states/voice-gone.vststate (permission denied). "
                                       "The set on disk was not changed.");
    EXPECT_EQ (main->currentSet(), set);
    EXPECT_FALSE (copy.exists());
    EXPECT_EQ (namesIn (shared), juce::StringArray ("Set.quorrack"));
}

// ---------------------------------------------------------------------------------------------
// Saves that fail

// The bytes of disk the files under a folder take.
std::uintmax_t diskBytesUnder (const juce::File& folder)
{
    std::uintmax_t bytes = 0;
    for (const auto& entry : fs::recursive_directory_iterator (pathOf (folder)))
    {
        struct stat info
        {
        };
        if (::lstat (entry.path().c_str(), &info) == 0)
            bytes += static_cast<std::uintmax_t> (info.st_blocks) * 512;
    }
    return bytes;
}

// A plug-in whose state is larger than a set holds (the most a load reads): saving over the set
// or as a new set fails whole, naming the slot and the state's size, and the old set is there
// byte for byte and loads as before. The application's host holds 256 MB; the model here holds
// 4 MB, so the same code meets its limit with a few megabytes.
TEST_F (SetActions, AStateLargerThanASetHoldsFailsTheSaveNamingItsSlot)
{
    EXPECT_EQ (model->host.maxStateBytes(), std::uint64_t{ 256 } * 1024 * 1024);
    constexpr std::uint64_t kLimit = 4 * 1024 * 1024;
    main.reset();
    model.reset();
    PluginPathCache().put ("kavra-tests__kavratestbigstate", testplugins::bigState());
    model = std::make_unique<AppModel> (kLimit);
    main = std::make_unique<MainComponent> (*model, nullptr, nullptr, nullptr);

    loadVoice (0);
    quor::core::Slot slot;
    slot.kind = SlotKind::Fx;
    track (2).fx.push_back (slot);
    ASSERT_TRUE (main->pluginLoader().loadSlotFromFile (2, fx (0), testplugins::bigState()));
    const auto set = sets().getChildFile ("Big.quorrack");
    main->saveSetTo (set);
    ASSERT_EQ (main->currentSet(), set) << main->setProblem();

    // 3 MiB and 1 KiB of state, which its base64 text makes a third larger.
    model->host.setParameterValue (2, fx (0), "p0", 3073.0f / 262144.0f);
    for (const auto& target : { set, sets().getChildFile ("Copy.quorrack") })
    {
        SCOPED_TRACE (target.getFileName());
        expectSaveFails (set, target,
                         { "1 plug-in state could not be written in " + target.getFullPathName() +
                           ": track 3, effect 1: its plug-in's state is 4.1 MB, larger than "
                           "the 4 MB a set can hold. The set on disk was not changed." });
        EXPECT_FALSE (sets().getChildFile ("Copy.quorrack").exists());
    }
    main->doNewSet();
    LogCapture log;
    main->loadSetFrom (set);
    EXPECT_FALSE (log.text().contains ("with problems")) << log.text();
    EXPECT_EQ (main->currentSet(), set);
    EXPECT_TRUE (model->host.hasPlugin (2, fx (0)));
}

// Saves onto a drive that fills up, a read-only file system, folders made read-only, a folder
// where a state file belongs, and a file-size limit that a copied state passes: each save fails
// or succeeds whole; where it fails, the message names the cause and the set (never the
// temporary copy), nothing is left beside the set, and the old set is there byte for byte and
// loads as before.
TEST_F (SetActions, ASaveFailsOrSucceedsWholeAndAFailureSaysWhyAndWhere)
{
    using namespace quor::testing;
    const auto disk = home.getChildFile ("disk");
    struct Case
    {
        const char* name;
        // Makes the fault once the set is saved (and may move the set); null when it cannot be
        // made here.
        std::function<std::shared_ptr<void> (juce::File& set)> fault;
        const char* saveAs;        // the name of the new set, or null to save over the set
        juce::StringArray reasons; // in the message; empty when the save succeeds
        bool voiceLoads = true;
    };
    const auto mountedOrNull = [] (auto fault)
    { return fault->mounted() ? std::shared_ptr<void> (fault) : nullptr; };
    enum class Room
    {
        none,
        halfOfAFile, // the copy of a 1 MB file of the set's own is cut short
        theCopy
    };
    const auto smallDisk = [&] (Room room)
    {
        return [=] (juce::File& set)
        {
            // The set moves onto a 2 MB disk, which then fills up.
            const auto small = std::make_shared<SmallDisk> (pathOf (disk) / "small");
            if (!small->mounted())
                return std::shared_ptr<void>();
            fs::copy (pathOf (set), pathOf (disk) / "small" / "Set.quorrack",
                      fs::copy_options::recursive);
            set = disk.getChildFile ("small/Set.quorrack");
            constexpr std::uintmax_t kFile = 1024 * 1024;
            if (room == Room::halfOfAFile)
                std::ofstream (pathOf (set) / "thumbnails" / "art.png") << std::string (kFile, 'a');
            const auto used = diskBytesUnder (set);
            small->fill (room == Room::none ? 0 : room == Room::theCopy ? used : used - kFile / 2);
            return std::shared_ptr<void> (small);
        };
    };
    const Case cases[] = {
        { "a full disk, no room for the new copy",
          smallDisk (Room::none),
          nullptr,
          { "cannot copy ", "(no space left on the drive)" } },
        { "a disk that fills up while a file of the set is copied",
          smallDisk (Room::halfOfAFile),
          nullptr,
          { "cannot copy thumbnails/art.png of ", "(no space left on the drive)" } },
        { "a full disk, room for the copy but not the new state",
          smallDisk (Room::theCopy),
          nullptr,
          { "plug-in states could not be written in ", "(no space left on the drive)",
            "The set on disk was not changed." } },
        { "a read-only file system, saved over",
          [&] (juce::File&)
          { return mountedOrNull (std::make_shared<ReadOnlyMount> (pathOf (disk))); },
          nullptr,
          { " is on a read-only file system, so the set was not saved over" } },
        { "a read-only file system, saved as a new set there",
          [&] (juce::File&)
          { return mountedOrNull (std::make_shared<ReadOnlyMount> (pathOf (disk))); },
          "New",
          { "cannot prepare a new copy of ", "(read-only file system)" } },
        { "a read-only set folder",
          [] (juce::File& set)
          {
              setModeOf (set, 0555);
              return std::make_shared<int> (0);
          },
          nullptr,
          { " is read-only, so the set was not saved over" } },
        { "a read-only plugin-states folder",
          [] (juce::File& set)
          {
              setModeOf (set.getChildFile ("plugin-states"), 0555);
              return std::make_shared<int> (0);
          },
          nullptr,
          { "plugin-states is read-only, so the set was not saved over" } },
        { "a folder at the voice's state name",
          [this] (juce::File& set)
          {
              const auto file =
                  set.getChildFile ("plugin-states").getChildFile (track (0).voice->stateRef);
              EXPECT_TRUE (file.deleteFile());
              EXPECT_TRUE (file.getChildFile ("inside").createDirectory());
              return std::make_shared<int> (0);
          },
          nullptr,
          {} },
        { "a file-size limit that an unloaded plug-in's state passes, saved as a new set",
          [this] (juce::File& set)
          {
              // The voice's plug-in is not installed here: its 1 MB state is only carried.
              auto project = set.getChildFile ("project.json");
              EXPECT_TRUE (project.replaceWithText (
                  project.loadFileAsString()
                      .replace (testplugins::synth().getFullPathName(), "/gone/Gone.vst3")
                      .replace ("\"name\": \"KavraTestSynth\"", "\"name\": \"Gone\"")));
              main->loadSetFrom (set);
              EXPECT_FALSE (model->host.hasPlugin (0, kVoice));
              std::ofstream (pathOf (set) / "plugin-states" / track (0).voice->stateRef)
                  << std::string (1 << 20, 's');
              return std::make_shared<ScopedFileSizeLimit> (256 * 1024);
          },
          "Copy",
          { "the file is larger than this system allows", "plugin-states/" },
          false },
    };
    int round = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        main->doNewSet();
        loadVoice (0);
        loadEffects (0, 1);
        model->controller.apply (quor::core::SetParameter{ 0, kVoice, "p0", 0.3f });
        testsupport::pumpMessagesUntil ([] { return false; }, 300);
        const auto saved = disk.getChildFile ("Set" + juce::String (++round) + ".quorrack");
        main->saveSetTo (saved);
        ASSERT_EQ (main->currentSet(), saved) << main->setProblem();
        auto set = saved;
        const auto fault = c.fault (set);
        if (fault == nullptr)
        {
            std::cout << "[ skipped  ] " << c.name << ": cannot mount here; run as root\n";
            continue;
        }
        if (set != saved)
            main->loadSetFrom (set);
        const auto target =
            c.saveAs != nullptr ? set.getSiblingFile (juce::String (c.saveAs) + ".quorrack") : set;
        const auto beside = namesIn (set.getParentDirectory());

        if (c.reasons.isEmpty())
        {
            LogCapture log;
            model->controller.apply (quor::core::SetParameter{ 0, kVoice, "p0", 0.9f });
            testsupport::pumpMessagesUntil ([] { return false; }, 300);
            main->saveSetTo (target);
            EXPECT_FALSE (log.text().contains ("save failed")) << log.text();
            EXPECT_EQ (main->currentSet(), target);
            EXPECT_EQ (namesIn (set.getParentDirectory()), beside);
            main->doNewSet();
            main->loadSetFrom (target);
            EXPECT_NEAR (model->host.currentSlotValues (0, kVoice)["p0"], 0.9f, 1e-4f);
            continue;
        }
        auto reasons = c.reasons;
        reasons.add (target.getFullPathName());
        expectSaveFails (set, target, reasons);
        EXPECT_EQ (namesIn (set.getParentDirectory()), beside) << "something was left beside";

        main->doNewSet();
        main->loadSetFrom (set);
        EXPECT_EQ (model->host.hasPlugin (0, kVoice), c.voiceLoads);
        if (c.voiceLoads)
        {
            EXPECT_NEAR (model->host.currentSlotValues (0, kVoice)["p0"], 0.3f, 1e-4f);
        }
        setModeOf (saved, 0755);
        setModeOf (saved.getChildFile ("plugin-states"), 0755);
    }
}

} // namespace
