# JUCE, compiled once into the static library `kavra_juce` that every JUCE target links
# (the application, quor-refresh, the hosting libraries, the tests and the test plug-ins).
# All JUCE_* switches live here. Never link a juce::juce_* module directly into a target that
# also links kavra_juce: the module's sources would be compiled a second time.

find_package(JUCE CONFIG REQUIRED)

add_library(kavra_juce STATIC)

target_link_libraries(kavra_juce
    PRIVATE
        juce::juce_core
        juce::juce_events
        juce::juce_data_structures
        juce::juce_graphics
        juce::juce_gui_basics
        juce::juce_gui_extra
        juce::juce_audio_basics
        juce::juce_audio_devices
        juce::juce_audio_formats
        juce::juce_audio_processors
        juce::juce_audio_utils
    PUBLIC
        juce::pkgconfig_JUCE_IMG_LINUX_DEPS)

target_compile_definitions(kavra_juce
    PUBLIC
        JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_STRICT_REFCOUNTEDPOINTER=1
        JUCE_MODAL_LOOPS_PERMITTED=0
        # Debian strips JUCE's bundled image and zlib sources; the system libraries stand in.
        JUCE_INCLUDE_PNGLIB_CODE=0
        JUCE_INCLUDE_JPEGLIB_CODE=0
        JUCE_INCLUDE_ZLIB_CODE=0
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        JUCE_USE_MP3AUDIOFORMAT=0
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_PLUGINHOST_VST=0
        JUCE_PLUGINHOST_VST3=1
        JUCE_PLUGINHOST_AU=0
        JUCE_PLUGINHOST_LADSPA=0
        JUCE_PLUGINHOST_LV2=0
        JUCE_JACK=1
        JUCE_ALSA=1
        JUCE_VST3_CAN_REPLACE_VST2=0)

find_package(ZLIB REQUIRED)
target_link_libraries(kavra_juce PUBLIC ZLIB::ZLIB)

set_target_properties(kavra_juce PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)

# Re-export what the modules gave the library, so that consumers see the same headers and the
# same switches the library was compiled with.
target_include_directories(kavra_juce
    INTERFACE $<TARGET_PROPERTY:kavra_juce,INCLUDE_DIRECTORIES>)
target_compile_definitions(kavra_juce
    INTERFACE $<TARGET_PROPERTY:kavra_juce,COMPILE_DEFINITIONS>)
target_compile_options(kavra_juce PRIVATE -w)
