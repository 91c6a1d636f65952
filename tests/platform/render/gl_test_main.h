#pragma once
// Entry for test programs that open GL contexts. Mesa leaks a few allocations inside its driver
// module, which is unloaded at exit, so the leak checker cannot be told to ignore them by library:
// it is switched off for these programs (AddressSanitizer's other checks stay on). The options are
// read at start-up, so the program re-executes itself once with them set.

#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

namespace eng::testing {

inline int RunGlTests(int argc, char** argv) {
    const char* asan = std::getenv("ASAN_OPTIONS");
    if (std::getenv("ORRA_GL_TEST_REEXEC") == nullptr &&
        (asan == nullptr || std::strstr(asan, "detect_leaks=0") == nullptr)) {
        std::string options =
            asan != nullptr && *asan != '\0' ? std::string(asan) + ":detect_leaks=0" : "detect_leaks=0";
        setenv("ASAN_OPTIONS", options.c_str(), 1);
        setenv("ORRA_GL_TEST_REEXEC", "1", 1);
        execv("/proc/self/exe", argv);
        // execv returns only on failure: carry on with the leak checker on.
    }
    // No display is needed: SDL's offscreen driver gives a Mesa context through EGL.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

} // namespace eng::testing
