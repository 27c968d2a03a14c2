#include "SetFolderWriter.h"

#include "SetFolderCopy.h"

#include <cstdio>
#include <fcntl.h>
#include <stdexcept>

namespace set_folder_writer
{
namespace
{
juce::String stagingPrefix (const juce::File& target)
{
    return target.getFileName() + ".saving-";
}

void removeLeftovers (const juce::File& target)
{
    for (const auto& child : target.getParentDirectory().findChildFiles (
             juce::File::findDirectories, false, stagingPrefix (target) + "*"))
        child.deleteRecursively();
}

[[noreturn]] void fail (const juce::String& what, const juce::File& file)
{
    throw std::runtime_error ((what + " " + file.getFullPathName()).toStdString());
}

// Puts staging at target's place; the old target ends up at staging's path.
void exchange (const juce::File& staging, const juce::File& target)
{
    const auto from = staging.getFullPathName().toRawUTF8();
    const auto to = target.getFullPathName().toRawUTF8();
    if (!target.exists())
    {
        if (std::rename (from, to) != 0)
            fail ("cannot move the new set into", target);
        return;
    }
    if (::renameat2 (AT_FDCWD, from, AT_FDCWD, to, RENAME_EXCHANGE) != 0)
        fail ("cannot exchange the new set with", target);
}
} // namespace

void writeAtomically (const juce::File& target,
                      const std::function<void (const juce::File& staging)>& write)
{
    if (!target.getParentDirectory().createDirectory())
        fail ("cannot create the folder of", target);
    removeLeftovers (target);

    const auto staging =
        target.getSiblingFile (stagingPrefix (target) + juce::Uuid().toString().substring (0, 12));
    const bool copied =
        target.isDirectory()
            ? set_folder_copy::copyOwnContent (target.getFullPathName().toStdString(),
                                               staging.getFullPathName().toStdString())
            : staging.createDirectory().wasOk();
    if (!copied)
    {
        staging.deleteRecursively();
        fail ("cannot prepare a new copy of", target);
    }

    try
    {
        write (staging);
        exchange (staging, target);
    }
    catch (...)
    {
        staging.deleteRecursively();
        throw;
    }
    staging.deleteRecursively(); // the old set, now at the temporary name
}

} // namespace set_folder_writer
