#include "framework/ui/game_state.h"

#include <typeinfo>

#include "framework/motion/ui_show_hide.h"
#include "framework/ui/game_manager.h"
#include "platform/core/scene_object.h"

namespace Torvik {

float GameState::PreClose() {
    return UiShowHide::HideAll(SceneObject(), 0);
}

void GameState::Back() {
    GameManager::Back(this);
}

void GameState::Reset() {
    SceneObject().SetName(eng::ShortTypeName(typeid(*this)));
}

} // namespace Torvik
