// What DPF needs to know about the gain at compile time.

#pragma once

#define DISTRHO_PLUGIN_BRAND "Kavra Tests"
#define DISTRHO_PLUGIN_NAME "KavraDpfGain"
#define DISTRHO_PLUGIN_URI "urn:kavra-tests:dpf-gain"
#define DISTRHO_PLUGIN_VST3_CATEGORIES "Fx|Stereo"

#define DISTRHO_PLUGIN_HAS_UI 0
#define DISTRHO_PLUGIN_IS_RT_SAFE 1
#define DISTRHO_PLUGIN_NUM_INPUTS 2
#define DISTRHO_PLUGIN_NUM_OUTPUTS 2
