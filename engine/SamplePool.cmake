# The sample pool and its WAV decoder: plain C++, no JUCE. Included from engine/CMakeLists.txt.
#
#   quor_samples           the library (include dir engine/src)
#   quor_sample_tests      decoder table, pool rules and threads, corpus replay
#   quor_sample_alloc_tests   the budget is checked before decoding allocates (own executable,
#                          since it replaces the global operator new)
#   quor_wav_sndfile_tests comparison with libsndfile (built only when pkg-config finds it)
#   quor_wav_fuzz          libFuzzer target, only with -DKAVRA_FUZZ=ON and clang
#                          (scripts/fuzz-wav.sh builds and runs it)


set(QUOR_SAMPLES_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/src/quor/SamplePool.cpp
    ${CMAKE_CURRENT_LIST_DIR}/src/quor/WavDecoder.cpp)

add_library(quor_samples STATIC ${QUOR_SAMPLES_SOURCES})
target_include_directories(quor_samples PUBLIC ${CMAKE_CURRENT_LIST_DIR}/src)
target_link_libraries(quor_samples PRIVATE kavra_warnings)

if(KAVRA_BUILD_TESTS)
    set(QUOR_WAV_CORPUS_DIR ${CMAKE_CURRENT_LIST_DIR}/fuzz/corpus-wav)

    kavra_add_test(quor_sample_tests
        SOURCES
            ${CMAKE_CURRENT_LIST_DIR}/tests/WavDecoderTests.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/WavCorpusTests.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/SamplePoolTests.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/SamplePoolThreadTests.cpp
        LIBS quor_samples
        DEFINITIONS QUOR_WAV_CORPUS_DIR="${QUOR_WAV_CORPUS_DIR}")
    target_include_directories(quor_sample_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/tests)

    kavra_add_test(quor_sample_alloc_tests
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/SamplePoolAllocationTests.cpp
        LIBS quor_samples)
    target_include_directories(quor_sample_alloc_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/tests)

    find_package(PkgConfig QUIET)
    if(PKG_CONFIG_FOUND)
        pkg_check_modules(QUOR_SNDFILE QUIET IMPORTED_TARGET sndfile)
    endif()
    if(QUOR_SNDFILE_FOUND)
        kavra_add_test(quor_wav_sndfile_tests
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/WavSndfileTests.cpp
            LIBS quor_samples PkgConfig::QUOR_SNDFILE)
        target_include_directories(quor_wav_sndfile_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/tests)
    else()
        message(STATUS "libsndfile not found: the WAV comparison test is not built")
    endif()
endif()

if(KAVRA_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "KAVRA_FUZZ=ON needs clang (CC=clang CXX=clang++)")
    endif()
    # The decoder is compiled into the fuzzer itself so that it carries the coverage
    # instrumentation; the library above stays as the rest of the build wants it.
    add_executable(quor_wav_fuzz ${CMAKE_CURRENT_LIST_DIR}/fuzz/WavDecoderFuzz.cpp
                                 ${QUOR_SAMPLES_SOURCES})
    target_include_directories(quor_wav_fuzz PRIVATE ${CMAKE_CURRENT_LIST_DIR}/src)
    target_compile_options(quor_wav_fuzz PRIVATE -fsanitize=fuzzer,address,undefined
                                                 -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_link_options(quor_wav_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(quor_wav_fuzz PRIVATE kavra_warnings)
endif()
