#pragma once
// The first screen the app opens once loading completes. It stands in until the game's own
// bootstrap opens the main menu.

#include "framework/ui/game_state.h"

namespace orra::app {

class State_Title : public Torvik::GameState {};

// Registers the screen's component and the load-completed listener that opens it.
void RegisterFirstState();
// Off while a single template is being viewed.
void SetFirstStateEnabled(bool enabled);

} // namespace orra::app
