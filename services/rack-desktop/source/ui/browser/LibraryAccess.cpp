/*
 * Reads a library folder's preset and plug-in indexes, finds the state file behind a preset card,
 * and runs the asynchronous chooser for another library folder. Both index readers go through
 * readOrNothing, which turns any exception from the reading into an empty list plus one log line.
 * stateFileFor returns a file only when resolveInLibrary accepts the card's reference and
 * isRegularFileInside confirms a regular file under root; in every other case it returns
 * juce::File().
 */
#include "ui/browser/LibraryAccess.h"

#include "hosting/SupportFolders.h"
#include "quor/core/FileInside.h"
#include "quor/core/WholeFile.h"
#include "quor/library/LibraryPaths.h"

namespace quor::ui
{
namespace
{
// Built again from root's full path on each read; nothing is cached between calls.
quor::library::LibraryPaths pathsUnder (const juce::File& root)
{
    return quor::library::LibraryPaths::under (root.getFullPathName().toStdString());
}

// The return type is whatever read returns; on any exception it is a value-initialised one, which
// is an empty vector for both callers.
template <typename Read>
auto readOrNothing (const juce::File& root, const char* fileName, Read&& read)
    -> decltype (read (pathsUnder (root)))
{
    // The try also covers pathsUnder, so a failure while building the paths is logged and yields
    // an empty result as well.
    try
    {
        return read (pathsUnder (root));
    }
    catch (const quor::core::FileTooLarge& error)
    {
        // Its text names the file already.
        juce::Logger::writeToLog (juce::String ("Library index could not be read: ") +
                                  error.what());
        // This error's own text is logged as it stands, with no path added in front.
        return {};
    }
    catch (const std::exception& error)
    {
        // For other errors the log names root/index/fileName, for example
        // <root>/index/plugin-index.json; fileName is used only here, never for the reading
        // itself.
        juce::Logger::writeToLog (
            "Library index could not be read: " +
            root.getChildFile ("index").getChildFile (fileName).getFullPathName() + ": " +
            error.what());
        return {};
    }
}
} // namespace

juce::String fromUtf8 (const std::string& text)
{
    // The byte count is passed so that exactly the string's bytes are read, embedded nulls
    // included, and no terminator is needed.
    return juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()));
}

juce::File applicationLibraryFolder()
{
    return quor::app::supportDir().getChildFile ("Library");
}

std::vector<quor::library::BrowserCard> readPresetCards (const juce::File& root)
{
    return readOrNothing (root, "browser-index.json",
                          [] (const auto& paths) { return quor::library::readIndex (paths); });
}

std::vector<quor::library::PluginCard> readPluginCards (const juce::File& root)
{
    return readOrNothing (root, "plugin-index.json",
                          [] (const auto& paths)
                          { return quor::library::readPluginIndex (paths); });
}

juce::File stateFileFor (const juce::File& root, const quor::library::BrowserCard& card)
{
    const auto resolved =
        quor::library::resolveInLibrary (root.getFullPathName().toStdString(), card.loadRef);
    // An unresolvable reference or a default (empty) root both give juce::File(), which callers
    // treat as "no state file".
    if (!resolved || root == juce::File())
        return {};
    // A link, FIFO or device in the library (or a link on the way to it) is no state file.
    if (!quor::core::isRegularFileInside (root.getFullPathName().toStdString(), card.loadRef))
        return {};
    // The returned path is the resolved one, not root and loadRef joined as text.
    return juce::File (juce::String (resolved->string()));
}

void chooseLibraryFolder (juce::Component& owner, std::unique_ptr<juce::FileChooser>& chooser,
                          const juce::File& current,
                          std::function<void (const juce::File&)> onChosen)
{
    const auto start = current.isDirectory()
                           ? current
                           : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    // The chooser is kept in the caller's unique_ptr so it outlives this asynchronous call;
    // assigning it destroys any earlier chooser.
    chooser = std::make_unique<juce::FileChooser> ("Select a Quor Library folder", start,
                                                   juce::String(), true);
    const auto flags =
        juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories;
    // The SafePointer becomes null once owner is deleted. A cancelled dialog gives a result that
    // is not a folder, so onChosen is not called then either.
    chooser->launchAsync (flags,
                          [safeOwner = juce::Component::SafePointer<juce::Component> (&owner),
                           onChosen = std::move (onChosen)] (const juce::FileChooser& fc)
                          {
                              const auto chosen = fc.getResult();
                              if (safeOwner != nullptr && chosen.isDirectory())
                                  onChosen (chosen);
                          });
}

} // namespace quor::ui
