#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <memory>
#include <optional>

class PluginPathCache;

// Where Kavra may load plug-in code from. A set, a preset, a template and the library's indexes
// name their plug-in by path, and those files travel between machines and musicians: a path in
// them is a hint, never a licence to run the code it names. Code is loaded only from
//   - a bundle in one of the VST3 folders the library scan covers (vst3Folders()), or
//   - a path the musician picked in a plug-in chooser, which the plug-in path cache remembers.
// A hint outside these is looked up in the plug-in registry (the scan's list of installed
// plug-ins) by plug-in key, then by name; when that finds nothing allowed either, there is no
// file and the caller reports the plug-in missing, as it does for a file that is gone.
//
// Symbolic links: a bundle lies in a VST3 folder when its path as written lies below one (a link
// an installer or the musician put in ~/.vst3 to a bundle elsewhere is an installation, and the
// scan follows it too), or when its canonical path lies below a folder's canonical path. A path
// with "." or ".." parts is never taken: after a link the kernel resolves ".." from the link's
// target, not as the text reads.
//
// Holds copies of what it was built from: build one per load. The registry file is read once, on
// the first lookup that needs it, and every later lookup (of this object and of its copies made
// after that) uses what was read then: opening a set reads it at most once however many of its
// slots it must look up. Message thread only (it reads the registry file).
class PluginCodeSources
{
public:
    // What a file says about its plug-in: the path it names, the vendor (empty when the file
    // does not say) and the product, which for a set's slot is the name the plug-in reported.
    struct Hint
    {
        juce::String path;
        juce::String vendor;
        juce::String product;
    };

    // chosen: plug-in key -> path of each plug-in the musician picked (the path cache's entries).
    PluginCodeSources (std::map<juce::String, juce::String> chosen, juce::File registryFile,
                       juce::FileSearchPath folders = vst3Folders());

    // The sources of the running application: the cache's entries, the library's registry and
    // the VST3 folders of the current HOME.
    static PluginCodeSources forApplication (const PluginPathCache& cache,
                                             const juce::File& libraryRoot);

    // The VST3 folders that the library scan covers: JUCE's VST3 search path (on Linux ~/.vst3,
    // /usr/lib/vst3 and /usr/local/lib/vst3, following HOME).
    static juce::FileSearchPath vst3Folders();

    // True when code may be loaded from this absolute path (see above). Existence is not checked.
    bool mayLoad (const juce::String& path) const;

    // The file to load for the hint: its own path when that is allowed and exists; else the
    // cached choice for its plug-in key (when the hint has a vendor); else the first registry
    // entry whose path is allowed and exists and whose plug-in key (vendors normalised as the
    // browse index does), product name (compared as slugs) or bundle file name is the hint's.
    // Nothing when none is.
    std::optional<juce::File> locate (const Hint& hint) const;

private:
    // The registry's entries as read, indexed by what a hint is compared with.
    struct Registry;

    bool liesInVst3Folder (const juce::File& file) const;
    bool wasChosen (const juce::File& file) const;
    std::optional<juce::File> allowedExisting (const juce::String& path) const;
    std::optional<juce::File> fromRegistry (const Hint& hint) const;
    // Reads and indexes the registry file on the first call; later calls return that.
    const Registry& registry_() const;

    std::map<juce::String, juce::String> chosen;
    juce::File registryFile;
    juce::FileSearchPath folders;
    mutable std::shared_ptr<const Registry> registry;
};
