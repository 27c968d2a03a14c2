#pragma once

#include "JuceAudioEngine.h"
#include "JucePluginHost.h"
#include "quor/core/RackController.h"
#include "quor/project/ProjectFile.h"

// The application's long-lived model: the current set with its rack, the plug-in host that
// plays the rack's slots, the rack controller bound to both, and the audio engine. The rack of
// `project` is the one rack of the application: the controller, the engine's graph, the state
// files and the set format all refer to it, so a loaded set replaces `project` in place and the
// rack never moves.
//
// Fields are built in declaration order and building the model starts audio: once the
// constructor returns, the audio thread runs the master processor (silent when no device could
// be opened; the engine logs why). Destruction runs in reverse, so the engine stops first and
// the plug-ins it plays are released after it.
//
// Message thread only.
struct AppModel
{
    AppModel();
    // The same with a host that reads and writes plug-in states of at most `maxStateBytes`
    // (JucePluginHost): for tests that meet that limit without hundreds of megabytes.
    explicit AppModel (std::uint64_t maxStateBytes);

    quor::project::ProjectFile project;
    JucePluginHost host;
    quor::core::RackController controller;
    JuceAudioEngine engine;
    // The track the keyboard plays whatever track is selected, or -1 while it follows the
    // selection. It belongs to the open set: opening another set or starting a new one releases
    // it.
    int midiLockTrack = -1;

    // The set a fresh start (and a new set) holds: "Untitled set", origin "quor-rack", sixteen
    // empty tracks, no snapshots, no kept keys, and an empty project id (the caller gives one).
    static quor::project::ProjectFile emptySet();

    JUCE_DECLARE_NON_COPYABLE (AppModel)
};
