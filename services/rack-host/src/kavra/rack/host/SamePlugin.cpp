#include "SamePlugin.h"

#include "Instantiate.h"

#include <juce_core/juce_core.h>

namespace kavra::rack::host
{
namespace
{

juce::String text (const std::string& utf8)
{
    return juce::String::fromUTF8 (utf8.data(), static_cast<int> (utf8.size()));
}

// The bundle's file name, whatever path leads to it (a trailing separator included).
juce::String bundleName (const std::string& path)
{
    if (path.find ('\0') != std::string::npos)
        return {};
    return juce::File::createFileWithoutCheckingPath (text (path).trimCharactersAtEnd ("/"))
        .getFileName();
}

bool sameText (const juce::String& a, const juce::String& b)
{
    return a.isNotEmpty() && a.equalsIgnoreCase (b);
}

// A library's product name and a plug-in's own may differ by what one adds ("Diva" and
// "Diva (x64)").
bool namesMatch (const juce::String& a, const juce::String& b)
{
    return a.isNotEmpty() && b.isNotEmpty() &&
           (a.containsIgnoreCase (b) || b.containsIgnoreCase (a));
}

} // namespace

bool isSamePlugin (const PluginNaming& a, const PluginNaming& b)
{
    if (!a.uniqueId.empty() && !b.uniqueId.empty())
    {
        const auto id = parseUniqueId (a.uniqueId);
        return id.has_value() && id == parseUniqueId (b.uniqueId);
    }
    if (a.name.find ('\0') != std::string::npos || b.name.find ('\0') != std::string::npos)
        return false;
    return sameText (bundleName (a.bundle), bundleName (b.bundle)) &&
           namesMatch (text (a.name), text (b.name));
}

PluginNaming namingOf (const quor::core::Slot& slot)
{
    return { slot.identityUniqueId, slot.identityPath, slot.name };
}

bool isSamePlugin (const quor::core::Slot& held, const quor::core::Slot& put)
{
    return isSamePlugin (namingOf (held), namingOf (put));
}

} // namespace kavra::rack::host
