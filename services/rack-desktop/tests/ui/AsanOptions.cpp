// Sanitizer settings for the test executable that instruments only part of the program: leaks
// at exit belong to the uninstrumented JUCE singletons, and container annotations differ
// between instrumented and uninstrumented code.
extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0:detect_container_overflow=0";
}
