#include "SetStateFiles.h"

#include "FilePath.h"
#include "PluginStateIO.h"
#include "kavra/rack/host/FailureText.h"

#include <set>
#include <sys/stat.h>

namespace set_state_files
{
namespace
{

// What stands at plugin-states/<name> in the set folder, by lstat: its kind (S_IFREG...), or 0
// when nothing does. A plugin-states folder that is a link is passed through; nothing is opened.
mode_t stateKindIn (const std::filesystem::path& set, const std::string& name)
{
    struct stat info
    {
    };
    if (::lstat ((set / "plugin-states" / name).c_str(), &info) != 0)
        return 0;
    return info.st_mode & S_IFMT;
}

// A state file a set keeps: a plain file, or a symbolic link kept as it is.
bool isStateFile (mode_t kind)
{
    return kind == S_IFREG || kind == S_IFLNK;
}

// Every state file the set names: its slots', then its kept effects'. A name that is no bare
// file name, or longer than a file name may be, names no file that can exist; it is written
// back as read and demands nothing.
std::set<std::string> namedStateFiles (const quor::project::ProjectFile& project)
{
    std::vector<std::string> names = quor::project::keptStateRefs (project);
    for (const auto& track : project.project.rack.tracks())
    {
        if (track.voice)
            names.push_back (track.voice->stateRef);
        for (const auto& slot : track.fx)
            names.push_back (slot.stateRef);
    }
    std::set<std::string> files;
    for (auto& name : names)
        if (plugin_state_io::namesAPossibleFile (name))
            files.insert (std::move (name));
    return files;
}

} // namespace

void writeStates (JucePluginHost& host, quor::project::ProjectFile& project,
                  const juce::File& staging, const std::filesystem::path& previous,
                  const juce::File& target, std::vector<juce::String>& setAside)
{
    const auto failures =
        plugin_state_io::writeSlotStates (host, project.project.rack, pathOf (staging), previous,
                                          quor::project::keptStateRefs (project), &setAside);
    if (!failures.empty())
        throw std::runtime_error (kavra::rack::host::saveFailureText (
                                      failures, previous, pathOf (target), host.maxStateBytes())
                                      .toStdString());
}

std::filesystem::path previousFolder (const juce::File& source, const juce::File& target)
{
    std::error_code error;
    if (source == juce::File() ||
        std::filesystem::equivalent (pathOf (source), pathOf (target), error))
        return {};
    return pathOf (source);
}

void checkNamedStates (const quor::project::ProjectFile& project, const juce::File& staging,
                       const juce::File& source)
{
    if (source == juce::File())
        return;
    std::vector<plugin_state_io::StateWriteFailure> lacking;
    for (const auto& name : namedStateFiles (project))
        if (!isStateFile (stateKindIn (pathOf (staging), name)) &&
            isStateFile (stateKindIn (pathOf (source), name)))
            lacking.push_back ({ name, {} });
    if (lacking.empty())
        return;
    struct stat folder
    {
    };
    const auto states = source.getChildFile ("plugin-states");
    const bool linked =
        ::lstat (states.getFullPathName().toRawUTF8(), &folder) == 0 && S_ISLNK (folder.st_mode);
    throw std::runtime_error (
        kavra::rack::host::leftBehindText (lacking, pathOf (source), linked).toStdString());
}

} // namespace set_state_files
