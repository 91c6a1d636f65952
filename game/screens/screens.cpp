#include "game/screens/screens.h"

#include "game/config/game.h"
#include "game/enemies/hp_bar.h"
#include "game/screens/cleanliness_widgets.h"
#include "game/screens/countdown_timer.h"
#include "game/screens/daily_reward.h"
#include "game/screens/play_screens.h"
#include "game/screens/popup_bonus.h"
#include "game/screens/popup_challenge.h"
#include "game/screens/popup_lucky_spin.h"
#include "game/screens/popup_powerup.h"
#include "game/screens/popup_reward.h"
#include "game/screens/popup_shop.h"
#include "game/screens/result_screens.h"
#include "game/screens/state_main.h"
#include "game/screens/state_playing.h"
#include "game/screens/ui_gage_button.h"
#include "platform/base/log.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"
#include "platform/ui/toggle.h"

namespace Orra::screens {

void Register(eng::ComponentRegistry& registry) {
    registry.Register<State_Main>("State_Main");
    registry.Register<State_Playing>("State_Playing");
    registry.Register<CountdownTimer>("CountdownTimer");
    registry.Register<Popup_PowerUp>("Popup_PowerUp");
    registry.Register<UiPowerUpCard>("UiPowerUpCard");
    registry.Register<Popup_Pause>("Popup_Pause");
    registry.Register<Popup_Prelose>("Popup_Prelose");
    registry.Register<State_Win>("State_Win");
    registry.Register<State_Lose>("State_Lose");
    registry.Register<UiGageButton>("UiGageButton");
    registry.Register<UiCleanlinessReward>("UiCleanlinessReward");
    registry.Register<UiLevelCleanProgressView>("UiLevelCleanProgressView");
    registry.Register<Popup_Shop>("Popup_Shop");
    registry.Register<UiDailyReward>("UiDailyReward");
    registry.Register<Popup_Bonus>("Popup_Bonus");
    registry.Register<Popup_Challenge>("Popup_Challenge");
    registry.Register<UiChallengeButton>("UiChallengeButton");
    registry.Register<Popup_Lucky_Spin>("Popup_Lucky_Spin");
    registry.Register<Popup_Reward>("Popup_Reward");
    registry.Register<UiInstagramPanel>("UiInstagramPanel");
    registry.Register<UiYoutubePanel>("UiYoutubePanel");
    Popup_Lucky_Spin::RegisterStartupHooks();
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
