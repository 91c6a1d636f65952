#include "platform/core/startup.h"

#include <array>
#include <exception>

#include "platform/base/log.h"

namespace eng {

namespace {
struct Hook {
    std::string name;
    std::function<void()> fn;
};
std::array<std::vector<Hook>, 4>& Hooks() {
    static std::array<std::vector<Hook>, 4> hooks;
    return hooks;
}
std::size_t Index(StartupPhase p) {
    return static_cast<std::size_t>(static_cast<int>(p) - 1);
}
} // namespace

const char* StartupPhaseName(StartupPhase phase) {
    switch (phase) {
    case StartupPhase::AfterCodeLoaded:
        return "after code loaded";
    case StartupPhase::BeforeSplashScreen:
        return "before splash screen";
    case StartupPhase::BeforeSceneLoad:
        return "before scene load";
    case StartupPhase::AfterSceneLoad:
        return "after scene load";
    }
    return "?";
}

void Startup::Add(StartupPhase phase, std::string name, std::function<void()> hook) {
    Hooks()[Index(phase)].push_back({std::move(name), std::move(hook)});
}

void Startup::Run(StartupPhase phase) {
    // Copy: a hook may register hooks of a later phase.
    std::vector<Hook> hooks = Hooks()[Index(phase)];
    Log::Info(std::string("Start-up phase ") + std::to_string(static_cast<int>(phase)) + " (" +
              StartupPhaseName(phase) + "): " + std::to_string(hooks.size()) + " hook(s)");
    for (const Hook& h : hooks) {
        try {
            h.fn();
        } catch (const std::exception& e) {
            Log::Error("Start-up hook '" + h.name + "' failed: " + e.what());
        } catch (...) {
            Log::Error("Start-up hook '" + h.name + "' failed");
        }
    }
}

std::size_t Startup::HookCount(StartupPhase phase) {
    return Hooks()[Index(phase)].size();
}

void Startup::ResetForTests() {
    for (auto& list : Hooks()) {
        list.clear();
    }
}

} // namespace eng
