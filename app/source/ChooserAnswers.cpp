/*
 * Maps a file chooser's answer to the folder it stands for by stepping up from the chosen file and
 * checking names, extensions and kinds on disk; whenever any check fails, the answer itself comes
 * back.
 */
#include "ChooserAnswers.h"

namespace chooser_answers
{
namespace
{
bool isFolderWithExtension (const juce::File& folder, const char* extension)
{
    return folder.getFileName().endsWithIgnoreCase (extension) && folder.isDirectory();
}
} // namespace

juce::File vst3Bundle (const juce::File& answer)
{
    if (!answer.getFileName().endsWithIgnoreCase (".so") || !answer.existsAsFile())
        return answer;
    // For "Synth.vst3/Contents/x86_64-linux/Synth.so" the grandparent is "Contents" and its parent
    // the bundle; the architecture folder's name is never checked.
    const auto contents = answer.getParentDirectory().getParentDirectory();
    const auto bundle = contents.getParentDirectory();
    if (contents.getFileName() != "Contents" || !isFolderWithExtension (bundle, ".vst3"))
        return answer;
    return bundle;
}

juce::File setFolder (const juce::File& answer)
{
    const auto folder = answer.getParentDirectory();
    if (answer.getFileName() != "project.json" || !answer.existsAsFile() ||
        !isFolderWithExtension (folder, ".quorrack"))
        return answer;
    return folder;
}

} // namespace chooser_answers
