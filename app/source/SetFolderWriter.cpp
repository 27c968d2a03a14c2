#include "SetFolderWriter.h"

#include "SetFolderCopy.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <regex>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace set_folder_writer
{
namespace
{
const juce::String kSaving (".saving-");
const juce::String kReplaced (".replaced-");

juce::String newId()
{
    return juce::Uuid().toString().substring (0, 12);
}

[[noreturn]] void fail (const juce::String& what, const juce::File& file)
{
    throw std::runtime_error ((what + " " + file.getFullPathName()).toStdString());
}

bool moveTo (const juce::File& from, const juce::File& to)
{
    return std::rename (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0;
}

// A stale copy's name, split into the set folder's name and its kind; nullopt for any other
// name.
struct StaleCopy
{
    juce::String setName;
    bool replaced = false;
};

std::optional<StaleCopy> staleCopyNamed (const juce::String& name)
{
    static const std::regex pattern (
        R"(^(.+\.[qQ][uU][oO][rR][rR][aA][cC][kK])\.(saving|replaced)-[0-9a-f]{12}$)");
    std::smatch match;
    const auto text = name.toStdString();
    if (!std::regex_match (text, match, pattern))
        return std::nullopt;
    return StaleCopy{ juce::String::fromUTF8 (match[1].str().c_str()), match[2] == "replaced" };
}

// The old set moved aside, the new one moved into its place, the old one deleted: for file
// systems without the one-step exchange. The old set stays whole on disk until the new one is
// at its place.
void replaceInTwoMoves (const juce::File& staging, const juce::File& target)
{
    const auto aside = target.getSiblingFile (target.getFileName() + kReplaced + newId());
    if (!moveTo (target, aside))
        fail ("cannot move the old set aside:", target);
    if (!moveTo (staging, target))
    {
        moveTo (aside, target);
        fail ("cannot move the new set into", target);
    }
    aside.deleteRecursively();
}

// Puts staging at target's place; what is left at staging's path (if anything) is the old set.
void putInPlace (const juce::File& staging, const juce::File& target)
{
    if (!target.exists())
    {
        if (!moveTo (staging, target))
            fail ("cannot move the new set into", target);
        return;
    }
    const auto from = staging.getFullPathName().toRawUTF8();
    const auto to = target.getFullPathName().toRawUTF8();
    if (::renameat2 (AT_FDCWD, from, AT_FDCWD, to, RENAME_EXCHANGE) == 0)
        return;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        fail ("cannot exchange the new set with", target);
    replaceInTwoMoves (staging, target);
}
} // namespace

juce::File readOnlyPart (const juce::File& target)
{
    for (const auto& folder : { target, target.getChildFile ("plugin-states") })
    {
        struct stat info
        {
        };
        const auto path = folder.getFullPathName().toRawUTF8();
        if (::stat (path, &info) != 0 || !S_ISDIR (info.st_mode))
            continue;
        if ((info.st_mode & S_IWUSR) == 0 || ::access (path, W_OK) != 0)
            return folder;
    }
    return {};
}

void recoverFolder (const juce::File& folder)
{
    const auto children = folder.findChildFiles (juce::File::findDirectories, false, "*");
    // Old sets first: one may go back to a place that a new copy never reached.
    for (const bool replacedPass : { true, false })
        for (const auto& child : children)
        {
            const auto stale = staleCopyNamed (child.getFileName());
            if (!stale || stale->replaced != replacedPass || !child.isDirectory())
                continue;
            const auto place = folder.getChildFile (stale->setName);
            if (stale->replaced && !place.exists() && moveTo (child, place))
                continue;
            child.deleteRecursively();
        }
}

void writeAtomically (const juce::File& target,
                      const std::function<void (const juce::File& staging)>& write)
{
    if (!target.getParentDirectory().createDirectory())
        fail ("cannot create the folder of", target);
    recoverFolder (target.getParentDirectory());

    const auto staging = target.getSiblingFile (target.getFileName() + kSaving + newId());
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
        putInPlace (staging, target);
    }
    catch (...)
    {
        staging.deleteRecursively();
        throw;
    }
    staging.deleteRecursively(); // the old set after an exchange; nothing after two moves
}

} // namespace set_folder_writer
