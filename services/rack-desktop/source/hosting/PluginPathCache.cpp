/*
 * Keeps two maps from plug-in key, one to a path and one to a unique id, and mirrors them to
 * plugin-paths.json. load fills both from the file, and put changes both and rewrites the whole
 * file. resolve and uniqueIdOf only read the maps.
 */
#include "hosting/PluginPathCache.h"

#include "hosting/ConfigFileText.h"
#include "hosting/SupportFolders.h"

using namespace quor::app;

PluginPathCache::PluginPathCache()
    : file (supportDir().getChildFile ("plugin-paths.json"))
{
    load();
}

void PluginPathCache::load()
{
    entries.clear();
    uniqueIds.clear();

    if (!file.existsAsFile())
        return;

    for (const auto& element : configtext::readList (file, "entries"))
    {
        const auto key = element.getProperty ("slug", {}).toString();
        // Elements without a slug are dropped. A later element with the same slug replaces the
        // earlier path, and also its id; the id is erased when the later element has none.
        if (key.isEmpty())
            continue;
        entries[key] = element.getProperty ("path", {}).toString();
        const auto uniqueId = element.getProperty ("unique_id", {}).toString();
        if (uniqueId.isNotEmpty())
            uniqueIds[key] = uniqueId;
        else
            uniqueIds.erase (key);
    }
}

void PluginPathCache::save() const
{
    configtext::writeCrlf (file, toText_());
}

std::optional<juce::File> PluginPathCache::resolve (const juce::String& key) const
{
    const auto it = entries.find (key);

    // A relative path would be taken against whatever the working folder happens to be.
    if (it == entries.end() || !juce::File::isAbsolutePath (it->second))
        return std::nullopt;

    // Only absolute paths get this far, so juce::File is given a path it can take.
    const juce::File remembered (it->second);
    if (!remembered.exists()) // VST3 plug-ins are bundle folders
        return std::nullopt;

    return remembered;
}

void PluginPathCache::put (const juce::String& key, const juce::File& pluginFile,
                           const juce::String& uniqueId)
{
    // The path is stored as given, without checking that the file exists.
    entries[key] = pluginFile.getFullPathName();
    // uniqueIds only ever holds keys with a non-empty id, which is why uniqueIdOf returns an empty
    // string for the others.
    if (uniqueId.isNotEmpty())
        uniqueIds[key] = uniqueId;
    else
        uniqueIds.erase (key);
    save();
}

juce::String PluginPathCache::uniqueIdOf (const juce::String& key) const
{
    const auto it = uniqueIds.find (key);
    return it != uniqueIds.end() ? it->second : juce::String();
}

juce::String PluginPathCache::toText_() const
{
    juce::String text ("{\n  \"version\": 1,\n  \"entries\": [\n");

    juce::StringArray lines;
    for (const auto& [key, path] : entries)
    {
        // The unique_id field is written only for keys that have an id, so a file loaded and saved
        // again keeps its absent ids absent.
        const auto uniqueId = uniqueIdOf (key);
        lines.add ("    { \"slug\": " + configtext::quoted (key) +
                   ", \"path\": " + configtext::quoted (path) +
                   (uniqueId.isNotEmpty() ? ", \"unique_id\": " + configtext::quoted (uniqueId)
                                          : juce::String()) +
                   " }");
    }

    // With no entries, the join is empty, so "[" and "]" come out with one blank line between
    // them.
    return text + lines.joinIntoString (",\n") + "\n  ]\n}\n";
}
