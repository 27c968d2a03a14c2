#pragma once

#include "quor/library/BrowseIndex.h"
#include "quor/library/PluginIndex.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// How the browsers reach a library folder: reading its two indexes, finding a preset's state
// file, and asking the user for another folder. Message thread only.
namespace quor::ui
{

/** A text of the library's files, which are UTF-8 throughout. */
juce::String fromUtf8 (const std::string& text);

/** The folder "Library" of the application-support folder, the one quor-refresh fills. */
juce::File applicationLibraryFolder();

/** The preset cards of index/browser-index.json under root. A missing index gives none; so does
    one that is damaged (not JSON, or wrongly typed members), which is also written to the log:
    a damaged index must not stop the application, and the next refresh writes it again. */
std::vector<quor::library::BrowserCard> readPresetCards (const juce::File& root);

/** The plug-in cards of index/plugin-index.json under root, read as readPresetCards reads. */
std::vector<quor::library::PluginCard> readPluginCards (const juce::File& root);

/** The state file a card's load reference names: root / loadRef when the reference is a
    relative path that stays inside the library and names a regular file reached through real
    folders, else an invalid file (juce::File()), which the loader reports as a missing state
    file. Opens no file: a symbolic link, FIFO or device is never followed or opened. */
juce::File stateFileFor (const juce::File& root, const quor::library::BrowserCard& card);

/** Asks for a library folder with an asynchronous native chooser that starts at current when it
    is a folder, else at the home folder; the chooser replaces any earlier one in `chooser`.
    onChosen is called only when the answer is a folder, and only while owner still exists. */
void chooseLibraryFolder (juce::Component& owner, std::unique_ptr<juce::FileChooser>& chooser,
                          const juce::File& current,
                          std::function<void (const juce::File&)> onChosen);

} // namespace quor::ui
