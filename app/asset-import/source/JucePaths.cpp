/*
 * Converts std::filesystem paths to and from juce::File through UTF-8 text, making relative paths
 * absolute first.
 */
#include "JucePaths.h"

namespace quor::assetimport
{
namespace fs = std::filesystem;

juce::File toJuceFile (const fs::path& path)
{
    std::error_code error;
    auto absolute = fs::absolute (path, error);
    return juce::File (juce::String::fromUTF8 ((error ? path : absolute).string().c_str()));
}

fs::path toPath (const juce::File& file)
{
    return fs::path (file.getFullPathName().toStdString());
}

} // namespace quor::assetimport
