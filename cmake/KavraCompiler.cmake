# Warnings, ccache and sanitizers for every target of ours.

find_program(KAVRA_CCACHE ccache)
if(KAVRA_CCACHE)
    set(CMAKE_C_COMPILER_LAUNCHER ${KAVRA_CCACHE})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${KAVRA_CCACHE})
endif()

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
    set(CMAKE_BUILD_TYPE Debug CACHE STRING "Build type" FORCE)
endif()

if(KAVRA_SANITIZE)
    add_compile_options(-fsanitize=${KAVRA_SANITIZE} -fno-omit-frame-pointer
                        -fno-sanitize-recover=all)
    add_link_options(-fsanitize=${KAVRA_SANITIZE})
endif()

# Our own code builds with these; JUCE's sources get their own flags in KavraJuce.cmake.
add_library(kavra_warnings INTERFACE)
target_compile_options(kavra_warnings INTERFACE -Wall -Wextra -Wno-dangling-pointer)
