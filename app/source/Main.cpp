/*
 * JUCE's macro creates the KavraApplication and runs its event loop.
 */
#include "KavraApplication.h"

START_JUCE_APPLICATION (KavraApplication)
