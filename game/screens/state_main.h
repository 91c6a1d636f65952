#pragma once
// The main menu. For now a titled screen: the start button, the mode switch and the meta-game
// entries arrive with the menu's own work.

#include "framework/ui/game_state.h"

namespace Orra {

class State_Main : public Torvik::GameState {};

} // namespace Orra
