#pragma once

// The plug-in state files of a set as the set actions save it: written into the new copy of a
// save, and checked at its end so that no save drops a file the set names. What fails is told
// through kavra/rack/host/FailureText.h. Message thread only.

#include "JucePluginHost.h"
#include "PluginStateIO.h"
#include "quor/project/ProjectFile.h"

#include <juce_core/juce_core.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace set_state_files
{

// Every state file the set holds, written into the new copy at `staging`, or an exception that
// names the folders, each file and its cause: a set saved without one of them would lose it.
// Each held file whose slot's changed sound is written under a new name is told in `setAside`.
void writeStates (JucePluginHost& host, quor::project::ProjectFile& project,
                  const juce::File& staging, const std::filesystem::path& previous,
                  const juce::File& target, std::vector<plugin_state_io::SetAsideFile>& setAside);

// Files set aside by saves that failed afterwards, as the rack stands now: each whose changed
// sound a slot still names, at that slot's place now. The next save that succeeds tells them
// (its own with them); a set opened or started since names none of them.
std::vector<plugin_state_io::SetAsideFile>
    stillSetAside (const quor::core::Rack& rack,
                   const std::vector<plugin_state_io::SetAsideFile>& untold);

// Where the files of plug-ins that are not loaded here come from: the folder the set's files
// are in, unless the save goes over that same folder, whose copy already holds them.
std::filesystem::path previousFolder (const juce::File& source, const juce::File& target);

// The state files the set names that its folder holds as a plain file or a link, by lstat: what
// the set held when it was opened or saved there, which no later save may lose.
std::set<std::string> keptStates (const quor::project::ProjectFile& project,
                                  const juce::File& folder);

// The last step of every save, before the new copy at `staging` takes the old set's place: each
// state file the set names that `source` (the folder the set's files are in) holds as a plain
// file or a link, or that it held when the set was opened or last saved (`heldThen`, keptStates
// then), must be in the new copy as one too, else the save fails naming them, so a save can never
// drop a file the set still names, also when its folder was emptied or replaced since. A name the
// set's folder never held is nothing to demand: a set that named a missing file saves as before.
// By lstat only: no file is read again.
void checkNamedStates (const quor::project::ProjectFile& project, const juce::File& staging,
                       const juce::File& source, const std::set<std::string>& heldThen);

} // namespace set_state_files
