// An effect that crashes the process that loads it: its processor aborts as soon as it is
// made, which is what a host's scan does first. The refresh tool's scan must survive it on the
// next run by skipping it, and report it among the failed plug-ins on every later run.

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdlib>
#include <sys/resource.h>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // A deliberate crash in a test: no core file in the test's folder.
    const rlimit noCore{ 0, 0 };
    setrlimit (RLIMIT_CORE, &noCore);
    std::abort();
}
