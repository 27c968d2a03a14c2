#pragma once

// Every plug-in a VST3 file holds, as the scan registers them. JUCE's VST3 format describes a
// plug-in class from its plain class info (IPluginFactory::getClassInfo), and passes over the
// classes whose factory answers only in UTF-16 (IPluginFactory3::getClassInfoUnicode): Steinberg's
// own factory does so for every class registered with a name outside ASCII, so a plug-in named
// "UTF16Name öüäéèê" would never be found. Those classes are described here from their UTF-16
// info, as JUCE describes the others. Whatever process loads plug-ins for the scan (the load
// worker, or the tool itself without one) calls it; main thread of that process.

#include <juce_audio_processors/juce_audio_processors.h>

namespace quor::scan
{

// Appends to `found` a description of each plug-in type in `file`: those JUCE's VST3 format
// finds, then those it passed over. Each names `file` as it was given, whatever bytes its name
// holds (a bundle whose name is not UTF-8 is loaded through a stand-in with a plain name). The
// second kind carry no channel counts (0 in and out): they are read from the class info alone,
// without making the plug-in.
void findVst3Types (juce::AudioPluginFormat& vst3, const juce::String& file,
                    juce::OwnedArray<juce::PluginDescription>& found);

} // namespace quor::scan
