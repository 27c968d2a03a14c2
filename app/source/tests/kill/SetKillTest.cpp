// Kill safety of saving a set. A child process builds a 16-track set (the test instrument and
// the test effect on every track) with the real model and main component, and saves it with
// the set actions' saveSetTo over and over, each time with new parameter values. The parent
// kills the child with SIGKILL at a random moment, then checks that the folder loads and holds
// one whole save: every track carries the values of the same round, and every state file the
// set names is there.
//
// Before each check the parent recovers the folder as the next start would, and then nothing
// but the set may be left beside it.
//
// With --refuse-exchange the child runs with that library preloaded, which refuses the one-step
// folder exchange as exFAT does: the saves take their two-move road, and the saves found must
// include re-saves.
//
//   kavra_set_kill_test [--kills N] [--seed S] [--refuse-exchange <library>]
//                                                (CI runs a short form; by hand: --kills 200)
//   kavra_set_kill_test --through-link --refuse-exchange <library>
//                                                (one save through a link killed between its
//                                                two moves, then the set opened through it)
//   kavra_set_kill_test --child <folder>         (the saving child; not for direct use)

#include "FilePath.h"
#include "MainComponent.h"
#include "SetFolderWriter.h"
#include "kavra/rack/host/Instantiate.h"
#include "quor/project/ProjectFile.h"

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <optional>
#include <random>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
constexpr int kTracks = quor::core::Rack::kTrackCount;

float roundValue (int round)
{
    return static_cast<float> (round % 1000) / 1000.0f;
}

// The child runs silent, so no audio block carries the new values into the plug-ins' own
// state: one block per instance does, as the audio thread would.
void flushParameters (JucePluginHost& host)
{
    juce::AudioBuffer<float> buffer (2, JucePluginHost::kLoadBlockSize);
    juce::MidiBuffer midi;
    for (int t = 0; t < kTracks; ++t)
        if (auto instance = host.slotInstance (t, { quor::core::SlotKind::Voice, 0 }))
        {
            buffer.clear();
            instance->processBlock (buffer, midi);
        }
}

// Reads the synth's Level out of a state file by giving the file to a synth of its own.
class StateReader
{
public:
    StateReader()
    {
        formats.addDefaultFormats();
        synth = kavra::rack::host::instantiateStereoVst3 (
                    formats, juce::File (KAVRA_TEST_PLUGIN_KAVRATESTSYNTH), 44100.0, 512)
                    .instance;
    }

    // The normalised Level the file holds, or -1 when the synth does not take it.
    float level (const juce::File& stateFile)
    {
        juce::MemoryBlock data;
        if (synth == nullptr || !stateFile.loadFileAsData (data) || data.getSize() == 0)
            return -1.0f;
        synth->getParameters()[0]->setValue (0.999f);
        synth->setStateInformation (data.getData(), static_cast<int> (data.getSize()));
        return synth->getParameters()[0]->getValue();
    }

private:
    juce::AudioPluginFormatManager formats;
    std::unique_ptr<juce::AudioPluginInstance> synth;
};

// How often the preloaded library refused the exchange; 0 without it.
int refusedExchanges()
{
    const auto* count = static_cast<const int*> (dlsym (RTLD_DEFAULT, "kavra_refused_exchanges"));
    return count != nullptr ? *count : 0;
}

//==============================================================================
int runChild (const juce::File& folder)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    AppModel model;
    MainComponent main (model, nullptr, nullptr, nullptr);
    const juce::File synth (KAVRA_TEST_PLUGIN_KAVRATESTSYNTH);
    const juce::File gain (KAVRA_TEST_PLUGIN_KAVRATESTGAIN);
    auto& rack = model.project.project.rack;
    for (int t = 0; t < kTracks; ++t)
    {
        quor::core::Slot effect;
        effect.kind = quor::core::SlotKind::Fx;
        rack.track (t).fx.push_back (effect);
        if (!main.pluginLoader().loadSlotFromFile (t, { quor::core::SlotKind::Voice, 0 }, synth) ||
            !main.pluginLoader().loadSlotFromFile (t, { quor::core::SlotKind::Fx, 0 }, gain))
            return 2;
    }
    for (int round = 1;; ++round)
    {
        for (int t = 0; t < kTracks; ++t)
        {
            model.controller.apply (quor::core::SetParameter{ t,
                                                              { quor::core::SlotKind::Voice, 0 },
                                                              "p0",
                                                              roundValue (round) });
            model.controller.apply (quor::core::SetParameter{ t,
                                                              { quor::core::SlotKind::Fx, 0 },
                                                              "p0",
                                                              roundValue (round) });
        }
        flushParameters (model.host);
        main.saveSetTo (folder);
        if (round == 2)
        {
            // A preloaded refusal that was never met would test the exchange road instead.
            if (std::getenv ("LD_PRELOAD") != nullptr && refusedExchanges() == 0)
                return 3;
            folder.getSiblingFile ("ready").create();
        }
    }
}

//==============================================================================
// Starts this program again as a child with `mode` and `folder`, the library `preload`
// preloaded when given and `extra` added to its environment.
pid_t spawnChild (const char* self, const char* mode, const juce::File& folder,
                  const juce::String& preload, const std::vector<std::string>& extra = {})
{
    const auto path = folder.getFullPathName().toStdString();
    std::vector<char*> argv{ const_cast<char*> (self), const_cast<char*> (mode),
                             const_cast<char*> (path.c_str()), nullptr };
    std::vector<std::string> variables;
    for (char** v = environ; *v != nullptr; ++v)
        variables.emplace_back (*v);
    if (preload.isNotEmpty())
        variables.push_back ("LD_PRELOAD=" + preload.toStdString());
    variables.insert (variables.end(), extra.begin(), extra.end());
    std::vector<char*> env;
    for (auto& v : variables)
        env.push_back (v.data());
    env.push_back (nullptr);
    pid_t pid = 0;
    if (posix_spawn (&pid, self, nullptr, nullptr, argv.data(), env.data()) != 0)
        return -1;
    return pid;
}

// Empty when only the set (and the child's "ready" mark) is left in the work folder.
std::string leftoversBeside (const juce::File& folder)
{
    std::string names;
    for (const auto& child : folder.getParentDirectory().findChildFiles (
             juce::File::findFilesAndDirectories, false, "*"))
        if (child != folder && child.getFileName() != "ready")
            names += " " + child.getFileName().toStdString();
    return names;
}

// Empty when the folder holds one whole save; else what is wrong with it.
std::string checkFolder (const juce::File& folder, StateReader& reader, int& round)
{
    quor::project::ProjectFile loaded;
    try
    {
        loaded = quor::project::load (folder.getFullPathName().toStdString());
    }
    catch (const std::exception& e)
    {
        return std::string ("does not load: ") + e.what();
    }
    const auto states = folder.getChildFile ("plugin-states");
    std::optional<float> value;
    for (const auto& track : loaded.project.rack.tracks())
    {
        if (!track.voice || track.fx.size() != 1)
            return "track " + std::to_string (track.index + 1) + " lost a slot";
        for (const auto* slot : { &*track.voice, &track.fx[0] })
        {
            const auto found = slot->parameters.find ("p0");
            if (found == slot->parameters.end())
                return "a slot lost its values";
            if (value && std::abs (*value - found->second) > 1e-6f)
                return "tracks from different saves";
            value = found->second;
            if (slot->stateRef.empty() || states.getChildFile (slot->stateRef).getSize() <= 0)
                return "state file " + slot->stateRef + " missing";
        }
        const auto level = reader.level (states.getChildFile (track.voice->stateRef));
        if (std::abs (level - *value) > 1e-3f)
            return "a state file (level " + std::to_string (level) + ") from another save than " +
                   "project.json (" + std::to_string (*value) + ")";
    }
    round = value ? juce::roundToInt (*value * 1000.0f) : -1;
    return {};
}

int runParent (const char* self, int kills, unsigned seed, const juce::String& preload)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    StateReader reader;
    const auto work = juce::File::createTempFile ("kavra-kill");
    work.createDirectory();
    const auto folder = work.getChildFile ("Kill.quorrack");
    const auto ready = work.getChildFile ("ready");
    std::mt19937 random (seed);
    std::uniform_int_distribution<int> delayMs (0, 400);
    std::set<int> rounds;
    int failures = 0;

    for (int kill = 0; kill < kills; ++kill)
    {
        ready.deleteFile();
        const auto pid = spawnChild (self, "--child", folder, preload);
        if (pid < 0)
            return 2;
        for (int i = 0; i < 600 && !ready.exists(); ++i)
            juce::Thread::sleep (50);
        if (!ready.exists())
        {
            std::printf ("child never saved\n");
            ::kill (pid, SIGKILL);
            return 2;
        }
        juce::Thread::sleep (delayMs (random));
        ::kill (pid, SIGKILL);
        int status = 0;
        waitpid (pid, &status, 0);

        int round = -1;
        set_folder_writer::recoverFolder (work);
        auto problem = checkFolder (folder, reader, round);
        if (const auto left = leftoversBeside (folder); problem.empty() && !left.empty())
            problem = "left copies beside it:" + left;
        if (!problem.empty())
        {
            ++failures;
            std::printf ("kill %d: the set %s\n", kill + 1, problem.c_str());
        }
        rounds.insert (round);
    }
    work.deleteRecursively();
    std::printf ("%d kills, %d broken sets, %zu different saves found\n", kills, failures,
                 rounds.size());
    // Every child re-saved before it was killed: finding only first saves means re-saves fail.
    if (!rounds.empty() && *rounds.rbegin() < 2)
    {
        std::printf ("no re-save ever reached the set\n");
        return 1;
    }
    return failures == 0 ? 0 : 1;
}
//==============================================================================
// A save through a link killed between its two moves, on a drive without the one-step exchange:
// Sets/S.quorrack is a link to <synced>/S.quorrack, saved with the synth's Level at kSaved. A
// child opens the set through the link, turns the Level and saves; the preloaded library kills
// it as it moves the new copy into the place the old set was moved away from, so the link leads
// nowhere and both sets sit beside the place under their hidden names. Opening the set through
// the link, and the start's recovery of the sets folder, each find the set whole as it was last
// saved, playing kSaved, with nothing left beside it and the link as it was; a save through the
// link then succeeds.

constexpr float kSaved = 0.25f;
constexpr float kTurned = 0.75f;
const quor::core::SlotSelection kVoice{ quor::core::SlotKind::Voice, 0 };

int runLinkedChild (const juce::File& link)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    AppModel model;
    MainComponent main (model, nullptr, nullptr, nullptr);
    main.loadSetFrom (link);
    if (main.currentSet() != link || !model.host.hasPlugin (0, kVoice))
        return 2;
    model.controller.apply (quor::core::SetParameter{ 0, kVoice, "p0", kTurned });
    flushParameters (model.host);
    main.doSave();
    return 3; // the save was never killed
}

struct LinkedSet
{
    juce::File sets, synced, kept, link;
};

// Empty when the set opens through the link whole, as last saved; else what is wrong.
std::string checkOpensThroughLink (const LinkedSet& at, const std::string& linkText)
{
    AppModel model;
    MainComponent main (model, nullptr, nullptr, nullptr);
    main.loadSetFrom (at.link);
    if (main.currentSet() != at.link)
        return "does not open through the link: " + main.setProblem().toStdString();
    if (main.setProblem().isNotEmpty())
        return "opens with a problem: " + main.setProblem().toStdString();
    if (!model.host.hasPlugin (0, kVoice))
        return "its synth did not load";
    const auto level = model.host.currentSlotValues (0, kVoice)["p0"];
    if (std::abs (level - kSaved) > 1e-4f)
        return "plays " + std::to_string (level) + ", not the last saved " +
               std::to_string (kSaved);
    if (const auto left = leftoversBeside (at.kept); !left.empty())
        return "left copies beside it:" + left;
    std::error_code error;
    if (std::filesystem::read_symlink (pathOf (at.link), error).string() != linkText)
        return "the link changed";
    main.loadSetFrom (at.link);
    model.controller.apply (quor::core::SetParameter{ 0, kVoice, "p0", kTurned });
    main.doSave();
    if (main.setProblem().isNotEmpty())
        return "a save through the link failed: " + main.setProblem().toStdString();
    return {};
}

// Saves the set at kSaved into its synced folder and links it from the sets folder.
bool makeLinkedSet (const LinkedSet& at)
{
    at.sets.createDirectory();
    at.synced.createDirectory();
    // Installed as a musician may: a link in ~/.vst3, so a set names a plug-in that loads.
    const auto vst3 =
        juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3");
    const auto synth = vst3.getChildFile ("KavraTestSynth.vst3");
    std::error_code error;
    vst3.createDirectory();
    if (!synth.exists())
        std::filesystem::create_directory_symlink (KAVRA_TEST_PLUGIN_KAVRATESTSYNTH, pathOf (synth),
                                                   error);
    AppModel model;
    MainComponent main (model, nullptr, nullptr, nullptr);
    if (error || !main.pluginLoader().loadSlotFromFile (0, kVoice, synth))
        return false;
    model.controller.apply (quor::core::SetParameter{ 0, kVoice, "p0", kSaved });
    flushParameters (model.host);
    main.saveSetTo (at.kept);
    std::filesystem::create_directory_symlink (pathOf (at.kept), pathOf (at.link), error);
    return main.currentSet() == at.kept && !error;
}

// Runs the child until the preloaded library kills it between the moves; empty when it was.
std::string killBetweenTheMoves (const char* self, const LinkedSet& at, const juce::String& preload)
{
    const auto pid =
        spawnChild (self, "--child-through-link", at.link, preload, { "KAVRA_KILL_MOVING_IN=1" });
    if (pid < 0)
        return "the child did not start";
    int status = 0;
    waitpid (pid, &status, 0);
    if (!WIFSIGNALED (status) || WTERMSIG (status) != SIGKILL)
        return "the child was not killed between the moves (exit " +
               std::to_string (WIFEXITED (status) ? WEXITSTATUS (status) : -1) + ")";
    if (at.kept.exists())
        return "the set is still at its place: the kill came elsewhere";
    return {};
}

int runThroughLink (const char* self, const juce::String& preload)
{
    const auto work = juce::File::createTempFile ("kavra-kill-link");
    work.createDirectory();
    // A HOME of its own, which the children inherit: the plug-in folder, the configuration.
    work.getChildFile ("home").createDirectory();
    ::setenv ("HOME", work.getChildFile ("home").getFullPathName().toRawUTF8(), 1);
    const juce::ScopedJuceInitialiser_GUI gui;
    const LinkedSet at{ work.getChildFile ("sets"), work.getChildFile ("synced"),
                        work.getChildFile ("synced/S.quorrack"),
                        work.getChildFile ("sets/S.quorrack") };
    int failures = 0;
    for (const bool atStart : { false, true })
    {
        const char* how = atStart ? "recovered at start, then opened" : "opened";
        at.sets.deleteRecursively();
        at.synced.deleteRecursively();
        if (!makeLinkedSet (at))
        {
            std::printf ("could not make the linked set\n");
            return 2;
        }
        auto problem = killBetweenTheMoves (self, at, preload);
        if (problem.empty())
        {
            if (atStart)
                set_folder_writer::recoverFolder (at.sets);
            problem = checkOpensThroughLink (at, pathOf (at.kept).string());
        }
        std::printf ("killed between the moves through a link, %s: %s\n", how,
                     problem.empty() ? "whole, as last saved" : problem.c_str());
        failures += problem.empty() ? 0 : 1;
    }
    work.deleteRecursively();
    return failures == 0 ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    const juce::StringArray args (argv + 1, argc - 1);
    if (args.size() == 2 && args[0] == "--child")
        return runChild (juce::File (args[1]));
    if (args.size() == 2 && args[0] == "--child-through-link")
        return runLinkedChild (juce::File (args[1]));
    const int killsAt = args.indexOf ("--kills");
    const int seedAt = args.indexOf ("--seed");
    const int refuseAt = args.indexOf ("--refuse-exchange");
    // The children run silent: no audio client is left behind by a kill.
    ::setenv ("JACK_DEFAULT_SERVER", "kavra-kill-test-no-server", 1);
    const int kills = killsAt >= 0 ? args[killsAt + 1].getIntValue() : 10;
    const auto seed = static_cast<unsigned> (seedAt >= 0 ? args[seedAt + 1].getIntValue()
                                                         : static_cast<int> (::getpid()));
    const auto preload = refuseAt >= 0 ? args[refuseAt + 1] : juce::String();
    if (args.contains ("--through-link"))
        return runThroughLink ("/proc/self/exe", preload);
    return runParent ("/proc/self/exe", kills, seed, preload);
}
