# JUCE, compiled once into the static library `kavra_juce` that every JUCE target links
# (the application, quor-refresh, the hosting libraries, the tests and the test plug-ins).
# All JUCE_* switches live here. Never link a juce::juce_* module directly into a target that
# also links kavra_juce: the module's sources would be compiled a second time.

find_package(JUCE CONFIG REQUIRED)

# JUCE 7.0.5's ChildProcess closes its output pipe twice once the output has been read: the
# destructor closes the FILE it opened on the pipe, which closes the descriptor, and then closes
# the descriptor again. If another thread opened a file in between and got that number, the
# second close closes that thread's file (a state read cut short, a save's temporary file, a
# buffered write landing in another file). JUCE runs child processes of its own (gsettings when
# the desktop is first created, zenity and kdialog for file choosers), on the message thread of
# the application and of every plug-in built here. So juce_core is compiled from a copy of the
# module, made in the build tree, whose destructor closes through the FILE when there is one
# and through the descriptor otherwise; the rest of the module is unchanged.
function(kavra_copy_juce_core_closing_pipes_once out_dir)
    set(module "${JUCE_MODULES_DIR}/juce_core")
    set(code "native/juce_posix_SharedCode.h")
    file(READ "${module}/${code}" text)
    set(twice [=[
        if (readHandle != nullptr)
            fclose (readHandle);

        if (pipeHandle != 0)
            close (pipeHandle);]=])
    set(once [=[
        if (readHandle != nullptr)
            fclose (readHandle); // closes pipeHandle too
        else if (pipeHandle != 0)
            close (pipeHandle);]=])
    string(FIND "${text}" "${twice}" at)
    if(at LESS 0)
        message(FATAL_ERROR "${module}/${code} changed: ChildProcess::ActiveProcess's destructor "
            "no longer reads as in JUCE 7.0.5. Check whether it still closes the pipe twice and "
            "drop or adjust this copy (cmake/KavraJuce.cmake).")
    endif()
    string(REPLACE "${twice}" "${once}" text "${text}")

    # The copied header is written only when its text changes, so a new configuration does
    # not make juce_core compile again.
    file(COPY "${module}/" DESTINATION "${out_dir}/juce_core"
        PATTERN "juce_posix_SharedCode.h" EXCLUDE)
    set(out "${out_dir}/juce_core/${code}")
    set(old "")
    if(EXISTS "${out}")
        file(READ "${out}" old)
    endif()
    if(NOT old STREQUAL text)
        file(WRITE "${out}" "${text}")
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${module}/${code}")

    get_target_property(sources juce_core INTERFACE_SOURCES)
    set(copied_sources)
    foreach(source IN LISTS sources)
        string(REPLACE "${module}/" "${out_dir}/juce_core/" copied "${source}")
        list(APPEND copied_sources "${copied}")
    endforeach()
    if(copied_sources STREQUAL sources)
        message(FATAL_ERROR "juce_core compiles no source from ${module}: the copy would not be used")
    endif()
    set_property(TARGET juce_core PROPERTY INTERFACE_SOURCES "${copied_sources}")
endfunction()
kavra_copy_juce_core_closing_pipes_once("${CMAKE_BINARY_DIR}/juce-core")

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
