// The app's one registration call: every module's components and start-up hooks.

#include <gtest/gtest.h>

#include "app/modules.h"
#include "game/config/game.h"
#include "platform/core/startup.h"
#include "platform/testing/world_fixture.h"

namespace orra::app {
namespace {

using Modules = eng::testing::WorldTest;

TEST_F(Modules, RegistersAComponentOfEveryModuleAndTheHooksOfEveryPhase) {
    Torvik::Game::openMainMenu = nullptr;
    eng::ComponentRegistry registry;
    RegisterModules(registry);
    // One component of each module that registers any, from the engine up to the game.
    for (const char* name : {"RectTransform", "AudioSource", "Animator", "Rigidbody", "NavMeshAgent", "Camera",
                             "UiShowHide", "Popup_Confirm", "LocalTextUi", "PlaySound", "Game", "State_Main"}) {
        EXPECT_NE(registry.Find(name), nullptr) << name;
    }
    EXPECT_TRUE(Torvik::Game::openMainMenu) << "the screens module installs the main menu";

    const struct {
        eng::StartupPhase phase;
        std::size_t hooks;
    } phases[] = {
        {eng::StartupPhase::AfterCodeLoaded, 1},    // the localization kit
        {eng::StartupPhase::BeforeSplashScreen, 1}, // the loader's first hook
        // The game's profile type, HTTP, the bridge, analytics, the audio player and manager, the timers.
        {eng::StartupPhase::BeforeSceneLoad, 7},
        // The loader, advertisements, the profile, local notifications, their configured texts, the daily
        // reward's and the lucky spin's early first free spin.
        {eng::StartupPhase::AfterSceneLoad, 7},
    };
    for (const auto& p : phases) {
        EXPECT_EQ(eng::Startup::HookCount(p.phase), p.hooks) << eng::StartupPhaseName(p.phase);
    }
}

} // namespace
} // namespace orra::app
