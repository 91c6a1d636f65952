#pragma once
// The main menu, over the level it has just prepared (it draws no full-screen background, so the
// level shows behind it). Whenever it opens it prepares the next level: a bonus level when the
// profile's bonus rule says so, else the campaign level. It shows the title, "LEVEL <n>" and START,
// which starts the prepared level once it is built (a press while the build is pending does
// nothing). The meta-game entries (shop, challenges, settings) come with the menu's own work.
// Main thread only.

#include "framework/ui/game_state.h"
#include "game/config/play_info.h"
#include "platform/core/object.h"
#include "platform/data/fields.h"

namespace eng {
class Button;
class Text;
} // namespace eng

namespace Orra {

class State_Main : public Torvik::GameState {
public:
    eng::Ref<eng::Text> levelLabel;
    eng::Ref<eng::Button> startButton;
    ENG_FIELDS(levelLabel, startButton)

    void Awake() override;
    // Prepares the level and shows the menu.
    void Start() override;

    // Prepares the next level: BonusLogic when Profile::IsBonusLevel() answers true, else
    // CampaignLogic. Returns the mode prepared.
    static Info::Level::Mode PrepareNextLevel();
    // Starts the prepared level (the START button); false while it is not built yet.
    bool StartPrepared();

private:
    Info::Level::Mode prepared_ = Info::Level::Mode::Campaign;
};

} // namespace Orra
