#include "hosting/PluginCodeSources.h"

#include "hosting/PluginPathCache.h"
#include "quor/asset/AssetSlug.h"
#include "quor/registry/PluginRegistry.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <filesystem>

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

bool hasDotParts (const juce::String& path)
{
    for (const auto& part : juce::StringArray::fromTokens (path, "/", ""))
        if (part == "." || part == "..")
            return true;
    return false;
}

// The last part of a path, relative or not (juce::File takes absolute paths only).
juce::String lastPart (const juce::String& path)
{
    return path.trimCharactersAtEnd ("/").fromLastOccurrenceOf ("/", false, false);
}

// True when `inner` is `outer` or lies below it, compared part by part.
bool isWithin (const fs::path& inner, const fs::path& outer)
{
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i)
    {
        if (o->empty() && std::next (o) == outer.end())
            return true; // a trailing separator
        if (i == inner.end() || *i != *o)
            return false;
    }
    return true;
}

std::optional<fs::path> canonical (const juce::File& file)
{
    std::error_code error;
    auto path = fs::canonical (fs::path (utf8 (file.getFullPathName())), error);
    if (error)
        return std::nullopt;
    return path;
}

std::string registryKey (const std::string& vendor, const std::string& product)
{
    return quor::asset::assetSlug (quor::registry::normalizeVendor (vendor), product);
}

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
    if (auto own = allowedExisting (hint.path))
        return own;

    if (hint.vendor.isNotEmpty())
    {
        const auto key = text (quor::asset::assetSlug (utf8 (hint.vendor), utf8 (hint.product)));
        if (const auto it = chosen.find (key); it != chosen.end())
            if (auto cached = allowedExisting (it->second))
                return cached;
    }
    return fromRegistry (hint);
}

std::optional<juce::File> PluginCodeSources::fromRegistry (const Hint& hint) const
{
    if (!registryFile.existsAsFile())
        return std::nullopt;

    const auto key = hint.vendor.isNotEmpty()
                         ? registryKey (utf8 (hint.vendor), utf8 (hint.product))
                         : std::string();
    const auto name = quor::asset::slugOf (utf8 (hint.product));
    const auto bundleName = lastPart (hint.path);
    const auto entries = readRegistryLeniently (registryFile);

    const auto firstAllowed = [&] (auto&& matches) -> std::optional<juce::File>
    {
        for (const auto& entry : entries)
            if (matches (entry))
                if (auto file = allowedExisting (text (entry.path)))
                    return file;
        return std::nullopt;
    };

    if (!key.empty())
        if (auto file = firstAllowed ([&] (const auto& e)
                                      { return registryKey (e.vendor, e.product) == key; }))
            return file;
    if (!name.empty())
        if (auto file = firstAllowed ([&] (const auto& e)
                                      { return quor::asset::slugOf (e.product) == name; }))
            return file;
    if (bundleName.isNotEmpty())
        return firstAllowed ([&] (const auto& e)
                             { return lastPart (text (e.path)) == bundleName; });
    return std::nullopt;
}
