// What DPF needs to know about the synth at compile time.

#pragma once

#define DISTRHO_PLUGIN_BRAND "Kavra Tests"
#define DISTRHO_PLUGIN_NAME "KavraDpfSynth"
#define DISTRHO_PLUGIN_URI "urn:kavra-tests:dpf-synth"
#define DISTRHO_PLUGIN_VST3_CATEGORIES "Instrument|Synth"

#define DISTRHO_PLUGIN_HAS_UI 0
#define DISTRHO_PLUGIN_IS_RT_SAFE 1
#define DISTRHO_PLUGIN_IS_SYNTH 1
#define DISTRHO_PLUGIN_NUM_INPUTS 0
#define DISTRHO_PLUGIN_NUM_OUTPUTS 2
#define DISTRHO_PLUGIN_WANT_STATE 1
#define DISTRHO_PLUGIN_WANT_FULL_STATE 1
