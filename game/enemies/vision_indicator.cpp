#include "game/enemies/vision_indicator.h"

#include "platform/core/scene_object.h"
#include "platform/render/camera.h"

namespace Orra {

namespace {

void Show(const eng::Ref<eng::Image>& image, bool visible) {
    if (eng::Image* shown = image.Get()) {
        shown->SceneObject().SetActive(visible);
    }
}

} // namespace

void VisionIndicator::ChangeVisionLevel(VisionState state) {
    switch (state) {
    case VisionState::Attacking:
        Show(warningImage, false);
        Show(attackingImage, true);
        break;
    case VisionState::Warning:
        Show(warningImage, true);
        Show(attackingImage, false);
        break;
    case VisionState::Idle:
        Show(warningImage, false);
        Show(attackingImage, false);
        break;
    case VisionState::None:
        break;
    }
}

void VisionIndicator::Start() {
    Show(warningImage, false);
    Show(attackingImage, false);
    if (!canvas) {
        canvas = SceneObject().GetComponent<eng::Canvas>();
    }
}

void VisionIndicator::Update() {
    eng::Canvas* own = canvas.Get();
    const eng::Camera* main = eng::Camera::Main();
    if (own != nullptr && main != nullptr) {
        // The camera's whole rotation: its forward axis, and an up that keeps the symbol upright on
        // screen even when the camera looks straight down.
        own->Transform().SetRotation(main->Transform().Rotation());
    }
}

} // namespace Orra
