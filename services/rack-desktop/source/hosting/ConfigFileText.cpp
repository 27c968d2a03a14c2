#include "hosting/ConfigFileText.h"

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

// Writes the bytes and checks that all of them reached the disk: a short write (disk full,
// file size limit) sets no error on the stream, so the size is checked as well.
bool writeWhole (const juce::File& file, const juce::MemoryBlock& bytes)
{
    {
        juce::FileOutputStream out (file);
        if (out.failedToOpen())
            return false;

        out.write (bytes.getData(), bytes.getSize());
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    return file.getSize() == (juce::int64) bytes.getSize();
}
} // namespace

bool writeCrlf (const juce::File& file, const juce::String& text)
{
    file.getParentDirectory().createDirectory();

    // juce::File::replaceWithText would rename a half-written temporary file over the old one;
    // here a failed write leaves the old file untouched.
    const juce::TemporaryFile temp (file, juce::TemporaryFile::useHiddenFile);
    return writeWhole (temp.getFile(), crlfBytes (text)) && temp.overwriteTargetFileWithTemporary();
}

std::vector<std::pair<juce::String, juce::String>> readPairs (const juce::File& file,
                                                              const char* listName,
                                                              const char* keyName,
                                                              const char* valueName)
{
    std::vector<std::pair<juce::String, juce::String>> pairs;

    // JUCE's parser recurses once per level: a file nested deeper than any real one could
    // overflow the stack, so it is refused like any other file that does not parse.
    const auto text = file.loadFileAsString();
    if (quor::core::findJsonNestingBeyond (text.toStdString()) != std::string_view::npos)
        return pairs;

    const auto parsed = juce::JSON::parse (text);
    const auto* list = parsed.getProperty (listName, {}).getArray();
    if (list == nullptr)
        return pairs;

    for (const auto& element : *list)
    {
        auto key = element.getProperty (keyName, {}).toString();
        if (key.isNotEmpty())
            pairs.emplace_back (std::move (key), element.getProperty (valueName, {}).toString());
    }
    return pairs;
}

} // namespace quor::app::configtext
