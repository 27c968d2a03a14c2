# kavra_add_test(<name> SOURCES ... LIBS ... [LABELS ...] [MAIN])
# One GoogleTest executable; its cases are listed to ctest when the tests run.
# MAIN means the sources bring their own main() (JUCE tests that need an initialiser).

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
