/*
 * Computes the application's folders from JUCE's special locations. On the first supportDir() call
 * in a process, it moves the older sibling folder's entries into the current one. Text is read
 * through quor::core's whole-file reader and decoded by JUCE only when its size fits an int.
 */
#include "hosting/SupportFolders.h"

#include "quor/core/WholeFile.h"

#include <limits>

namespace quor::app
{
namespace
{
juce::File applicationDataDir()
{
    const auto appData = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
#if JUCE_MAC
    // On macOS the special location lies one level above the support folder the header describes,
    // so that level is added here; elsewhere the location is used as it is.
    return appData.getChildFile ("Application Support");
#else
    return appData;
#endif
}

juce::Array<juce::File> childrenOf (const juce::File& dir)
{
    // Direct entries only, hidden ones included because ignoreHiddenFiles is not passed; a
    // symbolic link is listed as an entry of its own.
    return dir.findChildFiles (juce::File::findFilesAndDirectories, false, "*",
                               juce::File::FollowSymlinks::no);
}
} // namespace

juce::File supportDirWithoutMove()
{
    return applicationDataDir().getChildFile ("Kavra");
}

juce::File oldSupportDir()
{
    return applicationDataDir().getChildFile ("Kavra Rack");
}

void moveOldSupportEntries (const juce::File& oldDir, const juce::File& newDir)
{
    if (!oldDir.isDirectory())
        return;

    newDir.createDirectory();

    for (const auto& child : childrenOf (oldDir))
    {
        const auto destination = newDir.getChildFile (child.getFileName());
        // A name that already exists in newDir keeps its entry in oldDir, so nothing in the newer
        // folder is overwritten.
        if (!destination.exists())
            child.moveFileTo (destination);
    }

    // Listed again after the moves: any entry that stayed behind, by a name clash or a failed
    // move, keeps oldDir in place.
    if (childrenOf (oldDir).isEmpty())
        oldDir.deleteFile();
}

juce::File supportDir()
{
    const auto dir = supportDirWithoutMove();

    // A function-local static is initialised exactly once, even with concurrent first calls.
    [[maybe_unused]] static const bool moved = [&dir]
    {
        // Only the first call's dir is captured, which is harmless because every call computes the
        // same path.
        moveOldSupportEntries (oldSupportDir(), dir);
        return true;
    }();

    return dir;
}

juce::String readRegularFileText (const juce::File& file)
{
    const auto bytes = quor::core::readWholeFile (file.getFullPathName().toStdString());
    // Empty when the reader yields nothing or the size would overflow the int length that
    // createStringFromData takes.
    if (!bytes || bytes->size() > static_cast<std::size_t> (std::numeric_limits<int>::max()))
        return {};
    return juce::String::createStringFromData (bytes->data(), static_cast<int> (bytes->size()));
}

juce::File userSetsDir()
{
    return juce::File::getSpecialLocation (juce::File::userMusicDirectory)
        .getChildFile ("Kavra Rack")
        .getChildFile ("Sets");
}

} // namespace quor::app
