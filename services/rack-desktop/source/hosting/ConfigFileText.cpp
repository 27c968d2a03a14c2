#include "hosting/ConfigFileText.h"

#include "hosting/SupportFolders.h"

#include "quor/core/AtomicFile.h"
#include "quor/core/JsonText.h"

namespace quor::app::configtext
{

juce::String quoted (const juce::String& text)
{
    return juce::JSON::toString (juce::var (text), true, 15);
}

namespace
{
// The bytes juce::File::replaceWithText (text, false, false, "\r\n") would write.
juce::MemoryBlock crlfBytes (const juce::String& text)
{
    juce::MemoryOutputStream bytes;
    bytes.writeText (text, false, false, "\r\n");
    return bytes.getMemoryBlock();
}
} // namespace

bool writeCrlf (const juce::File& file, const juce::String& text)
{
    file.getParentDirectory().createDirectory();

    // juce::File::replaceWithText would rename a half-written temporary file over the old one;
    // the shared writer checks every step, flushes the bytes to disk before the rename and
    // clears the temporary files of writes killed part-way.
    const auto bytes = crlfBytes (text);
    return quor::core::writeFileAtomically (
        file.getFullPathName().toStdString(),
        std::string_view (static_cast<const char*> (bytes.getData()), bytes.getSize()));
}

juce::Array<juce::var> readList (const juce::File& file, const char* listName)
{
    // JUCE's parser recurses once per level: a file nested deeper than any real one could
    // overflow the stack, so it is refused like any other file that does not parse. The count
    // follows JUCE's grammar, single-quoted strings included.
    const auto text = readRegularFileText (file);
    if (quor::core::findJsonNestingBeyond (text.toStdString()) != std::string_view::npos)
    {
        juce::Logger::writeToLog ("Kavra: " + file.getFullPathName() + " nests deeper than " +
                                  juce::String (quor::core::kMaxJsonNesting) +
                                  " levels; read as empty");
        return {};
    }

    const auto parsed = juce::JSON::parse (text);
    const auto* list = parsed.getProperty (listName, {}).getArray();
    return list != nullptr ? *list : juce::Array<juce::var>();
}

std::vector<std::pair<juce::String, juce::String>> readPairs (const juce::File& file,
                                                              const char* listName,
                                                              const char* keyName,
                                                              const char* valueName)
{
    std::vector<std::pair<juce::String, juce::String>> pairs;
    for (const auto& element : readList (file, listName))
    {
        auto key = element.getProperty (keyName, {}).toString();
        if (key.isNotEmpty())
            pairs.emplace_back (std::move (key), element.getProperty (valueName, {}).toString());
    }
    return pairs;
}

} // namespace quor::app::configtext
