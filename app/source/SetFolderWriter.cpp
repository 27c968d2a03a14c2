#include "SetFolderWriter.h"

#include "FilePath.h"
#include "SetFolderCopy.h"
#include "kavra/rack/host/FailureText.h"
#include "quor/core/FileError.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <regex>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace set_folder_writer
{
namespace
{
namespace fs = std::filesystem;
using kavra::rack::host::LinkEnd;

const juce::String kSaving (".saving-");
const juce::String kReplaced (".replaced-");
const juce::String kSetExtension (".quorrack");
// The most links a chain may have, as the system follows no more in one path.
constexpr int kMostLinks = 40;

juce::String newId()
{
    return juce::Uuid().toString().substring (0, 12);
}

// Every message names the set folder and, where one is known, the file inside it and the
// system's cause; never the temporary copy, which the musician never sees.
[[noreturn]] void fail (const juce::String& what, const juce::File& file,
                        const std::error_code& cause = {}, const juce::String& advice = {})
{
    auto text = what + " " + file.getFullPathName();
    if (cause)
        text += " (" + juce::String (quor::core::fileErrorText (cause)) + ")";
    if (advice.isNotEmpty())
        text += ". " + advice;
    throw std::runtime_error (text.toStdString());
}

// A file of the old set that the copy may neither read nor link (another user's, say, of a set
// restored as root) stops every save over the set, whatever the musician changed; a save into
// another folder copies no such file.
bool isRefusedToUs (const std::error_code& cause)
{
    return cause == std::errc::permission_denied || cause == std::errc::operation_not_permitted;
}

// A file-system failure inside the staging copy, told by the set's own name.
[[noreturn]] void failInside (const std::filesystem::filesystem_error& e, const juce::File& staging,
                              const juce::File& target)
{
    const auto relative = e.path1().lexically_relative (pathOf (staging));
    if (relative.empty() || relative == "." || *relative.begin() == "..")
        fail ("cannot write", target, e.code());
    fail ("cannot write " + juce::String (relative.string()) + " in", target, e.code());
}

// A failure whose text names the staging copy (a refusal of the set's own writer), told by the
// set's name instead; any other failure passes on as it is. Called inside a catch block.
[[noreturn]] void rethrowNamingTheSet (const std::exception& e, const juce::File& staging,
                                       const juce::File& target)
{
    const std::string copy = pathOf (staging);
    const std::string set = pathOf (target);
    std::string text = e.what();
    auto at = text.find (copy);
    if (at == std::string::npos)
        throw;
    for (; at != std::string::npos; at = text.find (copy, at + set.size()))
        text.replace (at, copy.size(), set);
    throw std::runtime_error (text);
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
        fail ("cannot move the old set aside:", target, quor::core::systemError (errno));
    if (!moveTo (staging, target))
    {
        const auto cause = quor::core::systemError (errno);
        moveTo (aside, target);
        fail ("cannot move the new set into", target, cause);
    }
    aside.deleteRecursively();
}

// The new set's folder at `staging`: a copy of the old set, or an empty folder.
std::optional<set_folder_copy::CopyFailure> prepareCopy (const juce::File& target,
                                                         const juce::File& staging)
{
    if (target.isDirectory())
        return set_folder_copy::copyOwnContent (pathOf (target), pathOf (staging));
    if (::mkdir (staging.getFullPathName().toRawUTF8(), 0777) != 0)
        return set_folder_copy::CopyFailure{ {}, quor::core::systemError (errno) };
    return std::nullopt;
}

// Puts staging at target's place; what is left at staging's path (if anything) is the old set.
void putInPlace (const juce::File& staging, const juce::File& target)
{
    if (!target.exists())
    {
        if (!moveTo (staging, target))
            fail ("cannot move the new set into", target, quor::core::systemError (errno));
        return;
    }
    const auto from = staging.getFullPathName().toRawUTF8();
    const auto to = target.getFullPathName().toRawUTF8();
    if (::renameat2 (AT_FDCWD, from, AT_FDCWD, to, RENAME_EXCHANGE) == 0)
        return;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        fail ("cannot exchange the new set with", target, quor::core::systemError (errno));
    replaceInTwoMoves (staging, target);
}

// Writes the new set beside the folder at `target`, which is no link, and puts it in place.
void writeInPlace (const juce::File& target,
                   const std::function<void (const juce::File& staging)>& write)
{
    std::error_code error;
    if (std::filesystem::create_directories (pathOf (target.getParentDirectory()), error); error)
        fail ("cannot create the folder of", target, error);
    recoverFolder (target.getParentDirectory());

    const auto staging = target.getSiblingFile (target.getFileName() + kSaving + newId());
    if (const auto failure = prepareCopy (target, staging))
    {
        staging.deleteRecursively();
        if (failure->relative.empty())
            fail ("cannot prepare a new copy of", target, failure->cause);
        fail ("cannot copy " + juce::String (failure->relative.string()) + " of", target,
              failure->cause,
              isRefusedToUs (failure->cause) ? kavra::rack::host::unreadableInSetAdvice()
                                             : juce::String());
    }

    try
    {
        try
        {
            write (staging);
        }
        catch (const std::filesystem::filesystem_error& e)
        {
            failInside (e, staging, target);
        }
        catch (const std::runtime_error& e)
        {
            rethrowNamingTheSet (e, staging, target);
        }
        putInPlace (staging, target);
    }
    catch (...)
    {
        staging.deleteRecursively();
        throw;
    }
    staging.deleteRecursively(); // the old set after an exchange; nothing after two moves
}

// The next path in a chain of links: a relative target counts from the link's own folder. The
// empty path, which leads nowhere, when the link cannot be read.
fs::path nextInChain (const fs::path& link)
{
    std::error_code error;
    const auto next = fs::read_symlink (link, error);
    if (error)
        return {};
    return next.is_absolute() ? next : link.parent_path() / next;
}

// Where target's chain of links ends (target itself when it is no link), with the number of
// links followed; nullopt for a loop, or a chain longer than the system follows.
struct LinkEndAt
{
    fs::path end;
    int links = 0;
};

std::optional<LinkEndAt> endOfLinks (const juce::File& target)
{
    LinkEndAt at{ pathOf (target), 0 };
    for (std::error_code error; fs::is_symlink (fs::symlink_status (at.end, error)); ++at.links)
    {
        if (at.links == kMostLinks)
            return std::nullopt;
        at.end = nextInChain (at.end);
    }
    return at;
}

Place refusedLink (const juce::File& link, const fs::path& end, LinkEnd what)
{
    std::error_code error;
    auto shown = fs::weakly_canonical (end, error);
    if (error)
        shown = end.lexically_normal();
    return { {},
             kavra::rack::host::linkedSetText (link.getFullPathName(),
                                               juce::String (shown.string()), what) };
}

// The folder a save to target replaces, following its links; refused only for a link that leads
// to no set folder.
Place followLinks (const juce::File& target)
{
    const auto at = endOfLinks (target);
    if (!at)
        return refusedLink (target, {}, LinkEnd::loop);
    if (at->links == 0)
        return { target, {} };
    std::error_code error;
    const auto status = fs::status (at->end, error);
    if (!fs::exists (status))
        return refusedLink (target, at->end, LinkEnd::missing);
    if (!fs::is_directory (status))
        return refusedLink (target, at->end, LinkEnd::notAFolder);
    const auto real = fs::canonical (at->end, error);
    if (error)
        return refusedLink (target, at->end, LinkEnd::missing);
    // Stale copies beside the folder are told apart by a set folder's name (recoverFolder).
    const juce::File folder (real.string());
    if (!folder.getFileName().endsWithIgnoreCase (kSetExtension))
        return refusedLink (target, at->end, LinkEnd::notASetFolder);
    return { folder, {} };
}

// The set folder that holds the path, or juce::File() when no folder on its way is a set.
juce::File enclosingSet (const juce::File& path)
{
    for (auto folder = path.getParentDirectory(); folder != folder.getParentDirectory();
         folder = folder.getParentDirectory())
        if (folder.getFileName().endsWithIgnoreCase (kSetExtension))
            return folder;
    return {};
}

bool isOnReadOnlyFileSystem (const juce::File& file)
{
    struct statvfs info
    {
    };
    return ::statvfs (file.getFullPathName().toRawUTF8(), &info) == 0 &&
           (info.f_flag & ST_RDONLY) != 0;
}

// The first of the folder a save replaces, its plugin-states folder and, when the place exists,
// the folder it lies in (where the new set is written beside it) that exists and is read-only, or
// juce::File() when none is. Read-only means the owner's write bit is clear or the process may
// not write there; the bit is checked on its own because a process running as root may write
// anywhere, and a folder made read-only must not be saved over by anyone.
juce::File readOnlyPart (const juce::File& place)
{
    juce::Array<juce::File> folders{ place, place.getChildFile ("plugin-states") };
    if (place.isDirectory())
        folders.add (place.getParentDirectory());
    for (const auto& folder : folders)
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

// Saving replaces the whole folder: over a folder its owner made read-only, that would undo their
// choice and leave the old copy undeletable.
juce::String readOnlyRefusal (const juce::File& target, const juce::File& place)
{
    const auto locked = readOnlyPart (place);
    if (locked == juce::File())
        return {};
    const bool linked = place != target;
    return kavra::rack::host::readOnlySetText (locked.getFullPathName(),
                                               isOnReadOnlyFileSystem (locked),
                                               linked ? target.getFullPathName() : juce::String(),
                                               linked ? place.getFullPathName() : juce::String());
}

// Save over the open set writes into the folder it was opened from and nowhere else: another
// folder at its place (a link re-pointed, the folder replaced) holds another set.
juce::String notOpenedFolderRefusal (const juce::File& target, const juce::File& place,
                                     const std::optional<OpenedFolder>& openedFrom)
{
    if (!openedFrom)
        return {};
    const auto now = identityOf (place);
    if (!now || *now == openedFrom->identity)
        return {};
    return kavra::rack::host::notOpenedFolderText (
        target.getFullPathName(), place.getFullPathName(), openedFrom->folder.getFullPathName(),
        place != target);
}

// Why a save to the folder at `place`, reached from `target`, may not go there, or empty.
juce::String refusalAt (const juce::File& target, const juce::File& place,
                        const std::optional<OpenedFolder>& openedFrom)
{
    // A set inside another would be copied along by every save of the outer one and never be
    // listed.
    for (const auto& folder : { target, place })
        if (const auto outer = enclosingSet (folder); outer != juce::File())
            return kavra::rack::host::setInsideSetText (outer.getFileName());
    if (auto refusal = notOpenedFolderRefusal (target, place, openedFrom); refusal.isNotEmpty())
        return refusal;
    return readOnlyRefusal (target, place);
}

// Finishes the stale copies in `folder` of the sets whose folder names `isOurs` takes: old sets
// first, since one may go back to a place that a new copy never reached.
void finishKilledSaves (const juce::File& folder,
                        const std::function<bool (const juce::String& setName)>& isOurs)
{
    const auto children = folder.findChildFiles (juce::File::findDirectories, false, "*");
    for (const bool replacedPass : { true, false })
        for (const auto& child : children)
        {
            const auto stale = staleCopyNamed (child.getFileName());
            if (!stale || stale->replaced != replacedPass || !isOurs (stale->setName) ||
                !child.isDirectory())
                continue;
            const auto place = folder.getChildFile (stale->setName);
            if (stale->replaced && !place.exists() && moveTo (child, place))
                continue;
            child.deleteRecursively();
        }
}

bool isLink (const juce::File& file)
{
    std::error_code error;
    return fs::is_symlink (fs::symlink_status (pathOf (file), error));
}

} // namespace

std::optional<FolderIdentity> identityOf (const juce::File& folder)
{
    struct stat info
    {
    };
    if (::stat (folder.getFullPathName().toRawUTF8(), &info) != 0 || !S_ISDIR (info.st_mode))
        return std::nullopt;
    return FolderIdentity{ info.st_dev, info.st_ino };
}

std::optional<OpenedFolder> openedFolderAt (const juce::File& folder)
{
    const auto identity = identityOf (folder);
    if (!identity)
        return std::nullopt;
    std::error_code error;
    const auto real = fs::canonical (pathOf (folder), error);
    return OpenedFolder{ error ? folder : juce::File (real.string()), *identity };
}

Place placeOf (const juce::File& target, const std::optional<OpenedFolder>& openedFrom)
{
    auto place = followLinks (target);
    if (place.refusal.isEmpty())
        place.refusal = refusalAt (target, place.folder, openedFrom);
    if (place.refusal.isNotEmpty())
        place.folder = juce::File();
    return place;
}

void recoverFolder (const juce::File& folder)
{
    finishKilledSaves (folder, [] (const juce::String&) { return true; });
    // A link that leads nowhere is listed too: the set it leads to may be the one to put back.
    std::error_code error;
    for (fs::directory_iterator it (pathOf (folder), error), end; !error && it != end;
         it.increment (error))
    {
        const juce::File child (it->path().string());
        if (child.getFileName().endsWithIgnoreCase (kSetExtension) && isLink (child))
            recoverSetAt (child);
    }
}

void recoverSetAt (const juce::File& target)
{
    const auto at = endOfLinks (target);
    if (!at)
        return;
    std::error_code error;
    const auto end = fs::weakly_canonical (at->end, error);
    if (error)
        return;
    const juce::File place (end.string());
    const auto name = place.getFileName();
    if (name.endsWithIgnoreCase (kSetExtension) && place.getParentDirectory().isDirectory())
        finishKilledSaves (place.getParentDirectory(),
                           [&name] (const juce::String& setName) { return setName == name; });
}

void writeAtomically (const Place& place,
                      const std::function<void (const juce::File& staging)>& write)
{
    if (place.refusal.isNotEmpty() || place.folder == juce::File())
        throw std::runtime_error (place.refusal.toStdString());
    writeInPlace (place.folder, write);
}

} // namespace set_folder_writer
