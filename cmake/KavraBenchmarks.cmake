# Benchmarks are built with the tests (they share test support code) unless switched off.

# kavra_add_benchmark(<name> SOURCES ... LIBS ...): a Google Benchmark executable, never a test.
function(kavra_add_benchmark name)
    if(NOT KAVRA_BUILD_BENCHMARKS OR NOT KAVRA_BUILD_TESTS)
        return()
    endif()
    find_package(benchmark REQUIRED)
    cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${B_SOURCES})
    target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark kavra_warnings)
endfunction()
