#pragma once
// The screens on a phone-shaped overlay canvas, laid out as the app lays it out, and a finger's tap on
// one of their elements.

#include <gtest/gtest.h>

#include "framework/ui/game_manager.h"
#include "platform/core/input.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"

namespace Orra::testing {

// A 1080 x 1920 screen and a screen-space canvas of that reference size as the screens' canvas.
inline void UsePhoneCanvas(eng::World& world) {
    eng::Input::SetScreenSize({1080, 1920});
    eng::SceneObject* root = world.CreateObject("Canvas");
    root->AddComponent<eng::RectTransform>();
    auto* canvas = root->AddComponent<eng::Canvas>();
    canvas->SetRenderMode(eng::RenderMode::ScreenSpaceOverlay);
    canvas->SetScaleMode(eng::CanvasScaleMode::ScaleWithScreenSize);
    canvas->SetReferenceResolution({1080, 1920});
    Torvik::GameManager::SetCanvas(canvas);
}

// A pointer press and release in the middle of the element, each followed by `step` (one frame).
template <class StepFrame>
void TapCentre(const eng::Component* element, StepFrame step) {
    ASSERT_NE(element, nullptr);
    ASSERT_TRUE(element->SceneObject().ActiveInHierarchy()) << element->SceneObject().Name();
    const auto* rect = element->SceneObject().GetComponent<eng::RectTransform>();
    ASSERT_NE(rect, nullptr);
    const auto corners = rect->GetWorldCorners();
    const eng::Vector2 centre = (eng::RectTransform::WorldToScreenPoint(nullptr, corners[0]) +
                                 eng::RectTransform::WorldToScreenPoint(nullptr, corners[2])) *
                                0.5f;
    eng::Input::QueuePointer({0, eng::PointerPhase::Down, centre});
    step();
    eng::Input::QueuePointer({0, eng::PointerPhase::Up, centre});
    step();
}

} // namespace Orra::testing
