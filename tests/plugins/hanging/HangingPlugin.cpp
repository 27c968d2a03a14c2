// An effect whose load never returns: making its processor blocks for ever, as a plug-in
// stuck on a licence server or a dead lock would. A scan must give up on it, and kill the
// process that loads it, without waiting for it.

#include <juce_audio_processors/juce_audio_processors.h>

#include <unistd.h>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    for (;;)
        ::pause();
}
