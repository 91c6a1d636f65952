#include "framework/ui/framework_ui_components.h"

#include "framework/ui/game_canvas.h"
#include "framework/ui/game_manager.h"
#include "framework/ui/game_state.h"
#include "framework/ui/popup_confirm.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"

namespace Torvik::ui {

void Register(eng::ComponentRegistry& registry) {
    registry.RegisterWithoutFields<GameManager>("GameManager");
    registry.RegisterWithoutFields<GameCanvas>("GameCanvas");
    registry.RegisterWithoutFields<GameState>("GameState");
    registry.Register<Popup_Confirm>("Popup_Confirm");
}

} // namespace Torvik::ui
