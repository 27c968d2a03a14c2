/*
 * Decides whether a plug-in path may be loaded and finds a loadable file for a hint. A path is
 * allowed when it lies in a VST3 folder, or when it equals a path from the chosen map. locate
 * tries the hint's own path, then the chosen path for its key, then the registry's entries. The
 * registry file is read and indexed lazily into a shared Registry, so later lookups and copies
 * reuse it. Every candidate, from any of these sources, passes through allowedExisting before it
 * is returned.
 */
#include "hosting/PluginCodeSources.h"

#include "hosting/PluginPathCache.h"
#include "quor/asset/AssetSlug.h"
#include "quor/registry/PluginRegistry.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

namespace fs = std::filesystem;

namespace
{

std::string utf8 (const juce::String& text)
{
    return text.toStdString();
}

juce::String text (const std::string& utf8Text)
{
    return juce::String::fromUTF8 (utf8Text.c_str());
}

// Only "/" separates parts, so "a/./b" and "a/../b" are caught, while a part such as "..." or ".x"
// is not a dot part.
bool hasDotParts (const juce::String& path)
{
    for (const auto& part : juce::StringArray::fromTokens (path, "/", ""))
        if (part == "." || part == "..")
            return true;
    return false;
}

// The last part of a path, relative or not (juce::File takes absolute paths only).
std::string lastPart (const std::string& path)
{
    // Trailing slashes are skipped first. For example, "/a/B.vst3/" gives end at the "3", the
    // slash before it at index 2, and so "B.vst3". "///" gives an empty string, and "B.vst3" with
    // no slash is returned whole.
    const auto end = path.find_last_not_of ('/');
    if (end == std::string::npos)
        return {};
    const auto slash = path.rfind ('/', end);
    const auto start = slash == std::string::npos ? 0 : slash + 1;
    return path.substr (start, end + 1 - start);
}

// True when `inner` is `outer` or lies below it, compared part by part.
bool isWithin (const fs::path& inner, const fs::path& outer)
{
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i)
    {
        // A std::filesystem path such as "/usr/lib/vst3/" iterates as "/", "usr", "lib", "vst3",
        // "". Reaching that empty last element means every real part already matched.
        if (o->empty() && std::next (o) == outer.end())
            return true; // a trailing separator
        // Whole parts are compared, not text prefixes, so "/usr/lib/vst3x/A.vst3" is not within
        // "/usr/lib/vst3". An inner path shorter than the outer one fails here.
        if (i == inner.end() || *i != *o)
            return false;
    }
    return true;
}

// std::filesystem::canonical fails for a path that does not exist or cannot be resolved. Such a
// path gives nothing, so only the as-written test can admit it.
std::optional<fs::path> canonical (const juce::File& file)
{
    std::error_code error;
    auto path = fs::canonical (fs::path (utf8 (file.getFullPathName())), error);
    if (error)
        return std::nullopt;
    return path;
}

// The vendor is normalised before slugging, so registry keys match the way the browse index names
// vendors.
std::string registryKey (const std::string& vendor, const std::string& product)
{
    return quor::asset::assetSlug (quor::registry::normalizeVendor (vendor), product);
}

// Any std::exception while reading yields an empty list and one log line. A broken registry then
// means registry lookups find nothing, rather than the load failing.
std::vector<quor::registry::PluginRegistryEntry> readRegistryLeniently (const juce::File& file)
{
    try
    {
        return quor::registry::readRegistry (fs::path (utf8 (file.getFullPathName())));
    }
    catch (const std::exception& e)
    {
        juce::Logger::writeToLog ("Quor Rack: plug-in registry not read (" +
                                  file.getFullPathName() + "): " + text (e.what()));
        return {};
    }
}

} // namespace

PluginCodeSources::PluginCodeSources (std::map<juce::String, juce::String> chosenByKey,
                                      juce::File registry, juce::FileSearchPath vst3)
    : chosen (std::move (chosenByKey))
    , registryFile (std::move (registry))
    , folders (std::move (vst3))
{
}

PluginCodeSources PluginCodeSources::forApplication (const PluginPathCache& cache,
                                                     const juce::File& libraryRoot)
{
    return PluginCodeSources (cache.getEntries(),
                              libraryRoot.getChildFile ("registry").getChildFile ("plugins.json"));
}

juce::FileSearchPath PluginCodeSources::vst3Folders()
{
    return juce::VST3PluginFormat().getDefaultLocationsToSearch();
}

// The cheap text checks run before any file-system call. A relative path is refused because it
// would be resolved against the working folder.
bool PluginCodeSources::mayLoad (const juce::String& path) const
{
    if (path.isEmpty() || !juce::File::isAbsolutePath (path) || hasDotParts (path))
        return false;
    const juce::File file (path);
    return liesInVst3Folder (file) || wasChosen (file);
}

bool PluginCodeSources::liesInVst3Folder (const juce::File& file) const
{
    const fs::path asWritten (utf8 (file.getFullPathName()));
    const auto real = canonical (file);
    // Each folder gets two tests. The first is lexical, on the path as written, which admits a
    // link placed inside the folder. The second compares both canonical paths; for a file that
    // does not exist, real is empty and only the first test applies.
    for (int i = 0; i < folders.getNumPaths(); ++i)
    {
        const auto folder = folders[i];
        if (isWithin (asWritten, fs::path (utf8 (folder.getFullPathName()))))
            return true;
        const auto realFolder = canonical (folder);
        if (real && realFolder && isWithin (*real, *realFolder))
            return true;
    }
    return false;
}

bool PluginCodeSources::wasChosen (const juce::File& file) const
{
    // Relative entries are skipped. Equality compares full path names, so a chosen path admits
    // exactly that path, not paths below it.
    for (const auto& [key, path] : chosen)
        if (juce::File::isAbsolutePath (path) && juce::File (path) == file)
            return true;
    return false;
}

std::optional<juce::File> PluginCodeSources::allowedExisting (const juce::String& path) const
{
    if (!mayLoad (path) || !juce::File (path).exists()) // VST3 plug-ins are bundle folders
        return std::nullopt;
    return juce::File (path);
}

std::optional<juce::File> PluginCodeSources::locate (const Hint& hint) const
{
    // The hint's own path is taken first when it is allowed and exists, before any lookup by name.
    if (auto own = allowedExisting (hint.path))
        return own;

    if (hint.vendor.isNotEmpty())
    {
        // The chosen map's key is built from the vendor as the hint gives it, with no
        // normalisation; the registry lookup later normalises it.
        const auto key = text (quor::asset::assetSlug (utf8 (hint.vendor), utf8 (hint.product)));
        if (const auto it = chosen.find (key); it != chosen.end())
            if (auto cached = allowedExisting (it->second))
                return cached;
    }
    return fromRegistry (hint);
}

// Each list holds entry positions in the file's order, so the first allowed one of a list is
// the file's first entry that matches.
struct PluginCodeSources::Registry
{
    using Index = std::unordered_map<std::string, std::vector<std::size_t>>;

    explicit Registry (const juce::File& file)
    {
        // A missing registry file leaves every index empty, without a read attempt or a log line.
        if (!file.existsAsFile())
            return;
        auto entries = readRegistryLeniently (file);
        paths.reserve (entries.size());
        for (auto& entry : entries)
            add (entry);
    }

    void add (quor::registry::PluginRegistryEntry& entry)
    {
        // The position is the index in paths, and entries are added in file order. Each list
        // therefore holds ascending positions, and entries sharing a key, name or bundle name
        // append to the same list.
        const auto position = paths.size();
        byKey[registryKey (entry.vendor, entry.product)].push_back (position);
        byName[quor::asset::slugOf (entry.product)].push_back (position);
        // lastPart reads entry.path here, so the move into paths must come after all three indexes
        // are filled.
        byBundle[lastPart (entry.path)].push_back (position);
        paths.push_back (std::move (entry.path));
    }

    std::vector<std::string> paths; // UTF-8, as the registry holds them
    Index byKey;
    Index byName;
    Index byBundle;
};

const PluginCodeSources::Registry& PluginCodeSources::registry_() const
{
    // The object is built on first use; mutable lets const lookups fill it. Copies made after this
    // share the same shared_ptr, so the file is read at most once among them.
    if (registry == nullptr)
        registry = std::make_shared<const Registry> (registryFile);
    return *registry;
}

std::optional<juce::File> PluginCodeSources::fromRegistry (const Hint& hint) const
{
    const auto& known = registry_();
    // Entries that are not allowed or no longer exist are skipped, not fatal: the next position in
    // the same list is tried.
    const auto firstAllowed = [&] (const auto& index,
                                   const auto& wanted) -> std::optional<juce::File>
    {
        const auto it = index.find (wanted);
        if (it == index.end())
            return std::nullopt;
        for (const auto position : it->second)
            if (auto file = allowedExisting (text (known.paths[position])))
                return file;
        return std::nullopt;
    };

    // The matches run from most to least specific: plug-in key, then product slug, then bundle
    // name. For example, a hint path "/old/home/Synth.vst3" can still match a registry entry
    // "/usr/lib/vst3/Synth.vst3" by "Synth.vst3".
    if (hint.vendor.isNotEmpty())
        if (auto file =
                firstAllowed (known.byKey, registryKey (utf8 (hint.vendor), utf8 (hint.product))))
            return file;
    if (const auto name = quor::asset::slugOf (utf8 (hint.product)); !name.empty())
        if (auto file = firstAllowed (known.byName, name))
            return file;
    // The last step returns its result directly, found or not. An empty product slug or an empty
    // bundle name skips its step.
    if (const auto bundleName = lastPart (utf8 (hint.path)); !bundleName.empty())
        return firstAllowed (known.byBundle, bundleName);
    return std::nullopt;
}
