#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <optional>

// Remembers, for each plug-in key (vendor slug "__" product slug), the file from which that
// plug-in was last loaded, so that a preset whose library entry names a plug-in file that has
// moved can still be loaded. A bundle may hold several plug-ins: an entry then also remembers
// which one by its unique id (kavra/rack/host/Instantiate.h), written only when known. Stored as
// plugin-paths.json in the application-support folder:
//
//   {\r\n
//     "version": 1,\r\n
//     "entries": [\r\n
//       { "slug": "vendor__product", "path": "/full/path/Product.vst3" },\r\n
//       { "slug": "vendor__other", "path": "/full/path/Many.vst3", "unique_id": "5a1b2c3d" },\r\n
//       ...one line per entry, in key order...
//     ]\r\n
//   }\r\n
//
// A file that cannot be read or parsed counts as empty and is replaced by the next write.
// Message thread only.
class PluginPathCache
{
public:
    // Locates plugin-paths.json in quor::app::supportDir() and loads it.
    PluginPathCache();

    // Replaces the entries with those of the file, when it exists as a file.
    void load();

    // Writes every entry. Creates the support folder when missing; a failed write is ignored
    // and leaves the previous file whole.
    void save() const;

    // The remembered file of a plug-in key, when that file or bundle folder still exists (and
    // its remembered path is absolute). A gone file gives nothing but stays remembered.
    std::optional<juce::File> resolve (const juce::String& key) const;

    // Remembers the file's full path and the plug-in's unique id (empty: not known) under the
    // key, replacing both of an earlier entry, and saves, whether or not anything changed.
    void put (const juce::String& key, const juce::File& pluginFile,
              const juce::String& uniqueId = {});

    // The unique id remembered with the key's file; empty when none was.
    juce::String uniqueIdOf (const juce::String& key) const;

    const juce::File& getFile() const noexcept { return file; }
    const std::map<juce::String, juce::String>& getEntries() const noexcept { return entries; }

private:
    juce::String toText_() const;

    juce::File file;
    std::map<juce::String, juce::String> entries;   // plug-in key -> full path, ordered by key
    std::map<juce::String, juce::String> uniqueIds; // plug-in key -> id, for the keys that have one
};
