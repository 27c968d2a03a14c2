/*
 * Writes and checks the plug-in state files a save puts into its new copy. writeStates hands the
 * work to plugin_state_io::writeSlotStates and turns any failures into one exception. keptStates
 * records which named files a folder holds when a set is opened or saved there, and
 * checkNamedStates later compares the staging copy against the source folder and that record. Both
 * get their names from namedStateFiles. stillSetAside matches files set aside by earlier failed
 * saves to the slots that still name them.
 */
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

// Every state file the set names: its slots', then its kept effects'. A name that is no bare
// file name, or longer than a file name may be, names no file that can exist; it is written
// back as read and demands nothing.
std::set<std::string> namedStateFiles (const quor::project::ProjectFile& project)
{
    // The kept effects' refs come first. A name a slot shares with them appears twice here, and
    // the set below keeps it once.
    std::vector<std::string> names = quor::project::keptStateRefs (project);
    for (const auto& track : project.project.rack.tracks())
    {
        if (track.voice)
            names.push_back (track.voice->stateRef);
        for (const auto& slot : track.fx)
            names.push_back (slot.stateRef);
    }
    // The std::set drops duplicates, so two slots naming one file demand it once. It also sorts
    // the names, so the failures built from them come in name order.
    std::set<std::string> files;
    for (auto& name : names)
        if (plugin_state_io::namesAPossibleFile (name))
            files.insert (std::move (name));
    return files;
}

} // namespace

void writeStates (JucePluginHost& host, quor::project::ProjectFile& project,
                  const juce::File& staging, const std::filesystem::path& previous,
                  const juce::File& target, std::vector<plugin_state_io::SetAsideFile>& setAside)
{
    // Whatever writeSlotStates added to setAside stays there when this throws.
    const auto failures =
        plugin_state_io::writeSlotStates (host, project.project.rack, pathOf (staging), previous,
                                          quor::project::keptStateRefs (project), &setAside);
    // Any failed file fails the whole save. The text names the previous and target folders and the
    // host's state size limit.
    if (!failures.empty())
        throw std::runtime_error (kavra::rack::host::saveFailureText (
                                      failures, previous, pathOf (target), host.maxStateBytes())
                                      .toStdString());
}

std::vector<plugin_state_io::SetAsideFile>
    stillSetAside (const quor::core::Rack& rack,
                   const std::vector<plugin_state_io::SetAsideFile>& untold)
{
    std::vector<plugin_state_io::SetAsideFile> still;
    for (const auto& track : rack.tracks())
    {
        // A file matches a slot when its fresh name equals the slot's stateRef now, and it is
        // reported at that slot's current track and place. For example, {held "a", fresh "b"} with
        // track 2's fx[1] naming "b" gives {2, Fx 1, "a", "b"}. A fresh name no slot names is
        // dropped.
        const auto find = [&] (quor::core::SlotSelection selection, const quor::core::Slot& slot)
        {
            for (const auto& file : untold)
                if (file.fresh == slot.stateRef)
                    still.push_back ({ track.index, selection, file.held, file.fresh });
        };
        // The voice slot is addressed as index 0 of kind Voice, and each effect by its position in
        // fx.
        if (track.voice)
            find ({ quor::core::SlotKind::Voice, 0 }, *track.voice);
        for (std::size_t j = 0; j < track.fx.size(); ++j)
            find ({ quor::core::SlotKind::Fx, static_cast<int> (j) }, track.fx[j]);
    }
    return still;
}

std::filesystem::path previousFolder (const juce::File& source, const juce::File& target)
{
    // With no source folder, or a save over the same folder, an empty path means there is no other
    // folder to take files from.
    if (source == juce::File() ||
        plugin_state_io::isSameSetFolder (pathOf (source), pathOf (target)))
        return {};
    return pathOf (source);
}

std::set<std::string> keptStates (const quor::project::ProjectFile& project,
                                  const juce::File& folder)
{
    std::set<std::string> kept;
    // With no folder, nothing is recorded, so a later checkNamedStates has no heldThen to demand.
    if (folder == juce::File())
        return kept;
    for (const auto& name : namedStateFiles (project))
        if (plugin_state_io::whatStandsAt (pathOf (folder), name).isKept())
            kept.insert (name);
    return kept;
}

void checkNamedStates (const quor::project::ProjectFile& project, const juce::File& staging,
                       const juce::File& source, const std::set<std::string>& heldThen)
{
    // A set with no source folder has no files that could be left behind.
    if (source == juce::File())
        return;
    // The source's files are looked for through a plugin-states that is a link: a save that
    // neither copies nor writes through it must not drop what the set holds there.
    std::vector<plugin_state_io::StateWriteFailure> lacking, lost;
    bool linked = false;
    for (const auto& name : namedStateFiles (project))
    {
        // A file already in the new copy satisfies the check, whatever the source holds.
        if (plugin_state_io::whatStandsAt (pathOf (staging), name).isKept())
            continue;
        const auto held = plugin_state_io::whatStandsAt (pathOf (source), name);
        if (held.isKept())
        {
            lacking.push_back ({ name, {} });
            // Each lacking name overwrites this flag, so it ends up reflecting the last lacking
            // name in sorted order.
            linked = held.folder == S_IFLNK;
        }
        else if (heldThen.count (name) > 0)
            lost.push_back ({ name, {} });
    }
    // Lacking files are told before lost ones. When both kinds occur, only the lacking ones reach
    // the message.
    if (!lacking.empty())
        throw std::runtime_error (
            kavra::rack::host::leftBehindText (lacking, pathOf (source), linked).toStdString());
    if (!lost.empty())
        throw std::runtime_error (
            kavra::rack::host::lostFromSetText (lost, pathOf (source)).toStdString());
}

} // namespace set_state_files
