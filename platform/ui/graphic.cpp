#include "platform/ui/graphic.h"

#include "platform/core/scene_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/rect_transform.h"

namespace eng {

void Graphic::Awake() {
    if (SceneObject().GetComponent<eng::RectTransform>() == nullptr) {
        SceneObject().AddComponent<eng::RectTransform>();
    }
}

void Graphic::OnEnable() {
    SetVerticesDirty();
}

void Graphic::OnDisable() {
    SetVerticesDirty();
}

void Graphic::SetColor(eng::Color c) {
    if (c != color_) {
        color_ = c;
        SetVerticesDirty();
    }
}

void Graphic::SetMaterial(UiAsset material) {
    material_ = std::move(material);
    SetVerticesDirty();
}

void Graphic::CrossFadeColor(eng::Color target, float seconds) {
    if (seconds <= 0) {
        fadeDuration_ = 0;
        if (tint_ != target) {
            tint_ = target;
            SetVerticesDirty();
        }
        return;
    }
    if (target == tint_ && !Fading()) {
        return;
    }
    fadeFrom_ = tint_;
    fadeTo_ = target;
    fadeDuration_ = seconds;
    fadeElapsed_ = 0;
}

void Graphic::AdvanceFade(float unscaledDeltaTime) {
    if (!Fading()) {
        return;
    }
    fadeElapsed_ += unscaledDeltaTime;
    const float t = fadeElapsed_ / fadeDuration_;
    tint_ = Color::Lerp(fadeFrom_, fadeTo_, t);
    if (t >= 1) {
        fadeDuration_ = 0;
    }
    SetVerticesDirty();
}

const std::vector<UiVertex>& Graphic::OwnMesh() {
    if (verticesDirty_) {
        ownMesh_.clear();
        PopulateMesh(ownMesh_);
        verticesDirty_ = false;
    }
    return ownMesh_;
}

Color Graphic::DrawColor() const {
    eng::Color c = color_ * tint_;
    c.a *= CanvasGroup::EffectiveAlpha(SceneObject());
    return c;
}

RectTransform* Graphic::RectTransform() const {
    return SceneObject().GetComponent<eng::RectTransform>();
}

Canvas* Graphic::Canvas() const {
    eng::Canvas* c = SceneObject().GetComponentInParent<eng::Canvas>(true);
    return c != nullptr ? c->RootCanvas() : nullptr;
}

bool Graphic::Raycast(Vector2 screenPoint, const CanvasCamera* camera) const {
    const eng::RectTransform* rt = RectTransform();
    return rt != nullptr && rt->RectangleContainsScreenPoint(screenPoint, camera);
}

} // namespace eng
