# kavra_add_test(<name> SOURCES ... LIBS ... [LABELS <one label>] [MAIN])
# One GoogleTest executable; its cases are listed to ctest when the tests run.
# MAIN means the sources bring their own main() (JUCE tests that need an initialiser).
# Give at most one label: gtest_discover_tests splits a list of labels into separate properties.

find_package(GTest REQUIRED)
include(GoogleTest)

function(kavra_add_test name)
    cmake_parse_arguments(T "MAIN" "" "SOURCES;LIBS;LABELS;DEFINITIONS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock kavra_warnings)
    if(NOT T_MAIN)
        target_link_libraries(${name} PRIVATE GTest::gtest_main)
    endif()
    target_compile_definitions(${name} PRIVATE
        KAVRA_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/data" ${T_DEFINITIONS})
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES LABELS "${T_LABELS}")
endfunction()

# Tests that send real X input (xdotool, a close request sent as a window manager would) or wait
# for the keyboard focus run each on an X display of its own: tests/support/on-own-display.sh
# starts a fresh Xvfb around the command and stops it after. The windows of the tests ctest runs
# beside them on the shared display can then take none of their clicks, keys or focus, and no
# lock makes them wait for one another.
#   add_test(NAME ... COMMAND ${KAVRA_ON_OWN_DISPLAY} <script> ...)   a script
#   kavra_on_own_display(<target>)   every case of a GoogleTest executable, listed by
#                                    gtest_discover_tests or add_test: call it before those
set(KAVRA_ON_OWN_DISPLAY ${PROJECT_SOURCE_DIR}/tests/support/on-own-display.sh)

function(kavra_on_own_display target)
    # The target's emulator runs before the program wherever CMake starts it for a test, and
    # gtest_discover_tests lists and runs the cases through it (a project that requires
    # CMake 3.22 keeps that behaviour when it is not cross-compiling).
    set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR ${KAVRA_ON_OWN_DISPLAY})
endfunction()
