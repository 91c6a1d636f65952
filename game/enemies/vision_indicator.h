#pragma once
// The symbol above an enemy's head: "!" while it attacks, "?" while it searches for a robot it lost,
// nothing while calm. Sits on a world-space canvas that turns the way the main camera faces, every
// frame, so the symbol always faces the player. Main thread only.

#include "framework/ui/base.h"
#include "game/enemies/vision_state.h"
#include "platform/core/object.h"
#include "platform/data/fields.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"

namespace Orra {

class VisionIndicator : public Torvik::Base {
public:
    eng::Ref<eng::Image> warningImage;
    eng::Ref<eng::Image> attackingImage;
    eng::Ref<eng::Canvas> canvas; // the canvas turned toward the camera; its own when none is set
    ENG_FIELDS(warningImage, attackingImage, canvas)

    // Attacking: only the attacking image; Warning: only the warning image; Idle: neither; None: as
    // it was.
    void ChangeVisionLevel(VisionState state);

    void Start() override;
    void Update() override;
};

} // namespace Orra
