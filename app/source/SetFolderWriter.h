#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// Writes a set folder so that a crash or a kill at any moment leaves either the whole old
// folder or the whole new one at its place, never a mix: the new folder is written beside it
// under a temporary name (starting from a copy of the old one, so files the writer does not
// touch stay; only its own files and folders are copied, never what a link in it points to), then
// the two are exchanged in one step and the old one is deleted.
//
// A temporary folder left by a killed save is named "<folder name>.saving-<id>"; the next
// save of the same folder removes it.
//
// Message thread (it is the set actions' file work); throws std::runtime_error when the
// temporary folder cannot be made or exchanged, and passes on what `write` throws. In every
// failure the folder at `target` is left as it was.
namespace set_folder_writer
{

void writeAtomically (const juce::File& target,
                      const std::function<void (const juce::File& staging)>& write);

} // namespace set_folder_writer
