#pragma once

// The VST3 plug-ins built from the samples of Steinberg's VST3 SDK, kept beside the project (not
// in it): plug-ins made as most plug-ins outside JUCE are, with a separate edit controller,
// bypass, program-change and read-only parameters and several plug-ins in one bundle. The folder
// may be absent: a test that needs them skips with skipReason().

#include <filesystem>
#include <string>

namespace kavra::testing::reference
{

inline std::filesystem::path folder()
{
    return std::filesystem::path (KAVRA_REFERENCE_PLUGINS_DIR).lexically_normal();
}

// A bundle of the folder, by its file name ("adelay.vst3").
inline std::filesystem::path bundle (const std::string& name)
{
    return folder() / name;
}

// Every bundle the folder holds.
inline constexpr const char* kBundles[] = {
    "adelay.vst3",       "again-simple.vst3",   "again.vst3",
    "host-checker.vst3", "mda-vst3.vst3",       "note-expression-synth.vst3",
    "pitch-names.vst3",  "program-change.vst3", "utf16-name.vst3",
};

// Empty when every bundle is there; otherwise why tests that need them are skipped.
inline std::string skipReason()
{
    std::error_code error;
    for (const auto* name : kBundles)
        if (!std::filesystem::is_directory (bundle (name), error))
            return "the reference plug-ins are not there (" + bundle (name).string() + ")";
    return {};
}

} // namespace kavra::testing::reference
