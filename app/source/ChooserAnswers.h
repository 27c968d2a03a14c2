#pragma once

#include <juce_core/juce_core.h>

// What a file chooser's answer stands for. A VST3 plug-in and a set are folders, but the
// desktop's native dialogs (zenity, kdialog) open files only, so they answer with a file inside
// the folder: the ".so" inside a ".vst3" bundle, the "project.json" inside a ".quorrack" set.
// These functions turn such an answer into the folder it stands for; any other answer comes
// back unchanged, so that whatever reads it reports it as it was chosen.
//
// Pure functions of the path and the file system; any thread.
namespace chooser_answers
{

// The ".vst3" bundle for a chosen bundle folder or for the ".so" at
// "<Name>.vst3/Contents/<architecture>/<Name>.so" inside one.
juce::File vst3Bundle (const juce::File& answer);

// The ".quorrack" set folder for a chosen set folder or for the "project.json" inside one.
juce::File setFolder (const juce::File& answer);

} // namespace chooser_answers
