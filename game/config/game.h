#pragma once
// The game's screen manager. Besides managing screens (all inherited), it hooks the game into the
// start-up: a brand-new profile gets its starting values, the game's remote values are applied once
// loading has completed, the main menu opens, and every analytics event gets the game's default
// parameters.
//
// One sits on the "Game" object of the game scene. Main thread only.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/ui/game_manager.h"
#include "platform/core/event.h"
#include "platform/core/routine.h"
#include "platform/resources/component_registry.h"
#include "services/analytics/analytics.h"

namespace Torvik {

class Game : public GameManager {
public:
    // Seconds of real time between load completed and opening the main menu.
    static constexpr double kMainMenuDelaySeconds = 0.1;

    // True while the "action" music plays (an enemy sees the robot).
    static bool actionMusicPlaying;
    // True while the ordinary level music plays.
    static bool levelMusicPlaying;

    // The live Game: the one set, else one found in the scene, else a new object "Game" with one.
    static Game& Instance();

    void Awake() override;
    void OnDestroy() override;

    // Opens the main menu; installed by the screens module (the menu lives above this one). Returns
    // whether a menu opened. Unset: nothing opens and a warning is logged.
    static std::function<bool()> openMainMenu;
    // Off while a single template is being viewed: loading then completes without the main menu.
    static bool openMainMenuOnLoad;

    // The handlers, public for tests.
    // A new profile's first session: the default mode from "default_mode", skin 0 unlocked and worn,
    // only the first challenge level open, no challenge level chosen.
    static void OnFirstSession();
    // The remote gameplay values (steps that only change the configuration in memory).
    static void ApplyRemoteValues();
    // What the first session and a remote "active_modes" text do to the mode settings.
    struct ModeChoice {
        int rcActiveModes = 0;
        bool autoMode = false;
    };
    static ModeChoice ChooseModes(std::string_view activeModes, bool autoMode);
    // ≤ 0 means "practically never".
    static int IntervalOrNever(int value) { return value <= 0 ? 10000 : value; }
    // The four default parameters, read when each event is built.
    static Infrastructure::Analytics::Params DefaultParams();
    // Load completed: remote values, banners, the wait, the main menu, then the default parameters.
    eng::Routine LoadCompleted();

private:
    eng::SubscriptionBag subscriptions_;
};

} // namespace Torvik

namespace Orra::config {

// The bootstrap's component: "Game" (Torvik::Game, no authored fields), and the power-up definition
// assets (PowerUpConfig from JSON); names the game's physics layers.
void Register(eng::ComponentRegistry& registry);

} // namespace Orra::config
