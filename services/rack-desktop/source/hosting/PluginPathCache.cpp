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

    if (!file.existsAsFile())
        return;

    for (auto& [key, path] : configtext::readPairs (file, "entries", "slug", "path"))
        entries[key] = path;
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

    const juce::File remembered (it->second);
    if (!remembered.exists()) // VST3 plug-ins are bundle folders
        return std::nullopt;

    return remembered;
}

void PluginPathCache::put (const juce::String& key, const juce::File& pluginFile)
{
    entries[key] = pluginFile.getFullPathName();
    save();
}

juce::String PluginPathCache::toText_() const
{
    juce::String text ("{\n  \"version\": 1,\n  \"entries\": [\n");

    juce::StringArray lines;
    for (const auto& [key, path] : entries)
        lines.add ("    { \"slug\": " + configtext::quoted (key) +
                   ", \"path\": " + configtext::quoted (path) + " }");

    return text + lines.joinIntoString (",\n") + "\n  ]\n}\n";
}
