#include "game/screens/state_main.h"

#include "framework/motion/ui_show_hide.h"
#include "game/config/profile.h"
#include "game/screens/mode_logic.h"
#include "game/screens/play_screens.h"
#include "game/screens/screen_text.h"
#include "platform/core/scene_object.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"

namespace Orra {

void State_Main::Awake() {
    LogScreenOpened(*this);
    if (eng::Button* button = startButton.Get()) {
        const eng::Ref<State_Main> self(this);
        button->OnClick().AddListener([self] {
            if (State_Main* menu = self.Get()) {
                menu->StartPrepared();
            }
        });
    }
}

void State_Main::Start() {
    prepared_ = PrepareNextLevel();
    ShowText(levelLabel.Get(), {"main_level", {PlayInfo::level.number}});
    Torvik::UiShowHide::ShowAll(SceneObject());
}

Info::Level::Mode State_Main::PrepareNextLevel() {
    if (Profile::IsBonusLevel()) {
        BonusLogic::ResetGame();
        return Info::Level::Mode::Bonus;
    }
    CampaignLogic::ResetGame();
    return Info::Level::Mode::Campaign;
}

bool State_Main::StartPrepared() {
    return prepared_ == Info::Level::Mode::Bonus ? BonusLogic::StartGame() : CampaignLogic::StartGame();
}

} // namespace Orra
