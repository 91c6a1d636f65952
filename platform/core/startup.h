#pragma once
// Start-up hooks in four phases, run by the app in this order:
//   1 AfterCodeLoaded      the code is loaded (before anything else)
//   2 BeforeSplashScreen   before the splash screen is shown
//   3 BeforeSceneLoad      before the first scene loads
//   4 AfterSceneLoad       after the first scene has loaded
// Hooks are registered by explicit calls at start-up (static initialisers would be dropped by the
// linker from static libraries). Nothing may rely on the order of hooks inside one phase.

#include <functional>
#include <string>
#include <vector>

namespace eng {

enum class StartupPhase : int { AfterCodeLoaded = 1, BeforeSplashScreen = 2, BeforeSceneLoad = 3, AfterSceneLoad = 4 };

const char* StartupPhaseName(StartupPhase phase);

class Startup {
public:
    static void Add(StartupPhase phase, std::string name, std::function<void()> hook);
    // Runs every hook of the phase; a hook that throws is logged and the others still run.
    static void Run(StartupPhase phase);
    static std::size_t HookCount(StartupPhase phase);
    static void ResetForTests();
};

} // namespace eng
