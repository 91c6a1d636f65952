#include "framework/ui/game_canvas.h"

#include "framework/ui/game_manager.h"
#include "platform/core/scene_object.h"
#include "platform/ui/canvas.h"

namespace Torvik {

void GameCanvas::Awake() {
    if (eng::Canvas* canvas = SceneObject().GetComponent<eng::Canvas>()) {
        GameManager::SetCanvas(canvas);
    }
}

} // namespace Torvik
