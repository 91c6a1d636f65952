#include "game/screens/screens.h"

#include "game/config/game.h"
#include "game/screens/state_main.h"
#include "platform/base/log.h"

namespace Orra::screens {

void Register(eng::ComponentRegistry& registry) {
    registry.RegisterWithoutFields<State_Main>("State_Main");
    Torvik::Game::openMainMenu = [] {
        if (Torvik::GameManager::OpenState<State_Main>(false) == nullptr) {
            eng::Log::Error("[Game] The main menu State_Main could not be opened");
            return false;
        }
        eng::Log::Info("[Game] Opened the main menu State_Main");
        return true;
    };
}

} // namespace Orra::screens
