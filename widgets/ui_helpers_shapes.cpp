/*
 * Computes curve points, bar widths and a camera matrix, and writes them to the engine objects
 * that show them. The line and the bar recompute everything from stored values on each change, so
 * their refreshes can be repeated freely. The camera part works through a pre-render subscription
 * that lasts from enabling to disabling, and gives the camera its own projection back at the end.
 */
#include "widgets/ui_helpers_shapes.h"

#include <cmath>

#include "platform/core/scene_object.h"

namespace Torvik {

// --- Bezier ---

eng::Vector3 Bezier::GetPoint(eng::Vector3 start, eng::Vector3 startDirection, eng::Vector3 end,
                              eng::Vector3 endDirection, float t) {
    const eng::Vector3 p1 = start + startDirection;
    const eng::Vector3 p2 = end + endDirection;
    const float u = 1 - t;
    // The four weights add up to 1 for any t; at t = 0.5 they are 0.125, 0.375, 0.375 and 0.125.
    return start * (u * u * u) + p1 * (3 * u * u * t) + p2 * (3 * u * t * t) + end * (t * t * t);
}

// --- BezierLine ---

void BezierLine::Awake() {
    Rebuild();
}

void BezierLine::SetStartPoint(eng::Vector3 v) {
    startPoint_ = v;
    Rebuild();
}

void BezierLine::SetStartDirection(eng::Vector3 v) {
    startDirection_ = v;
    Rebuild();
}

void BezierLine::SetEndPoint(eng::Vector3 v) {
    endPoint_ = v;
    Rebuild();
}

void BezierLine::SetEndDirection(eng::Vector3 v) {
    endDirection_ = v;
    Rebuild();
}

void BezierLine::Rebuild() {
    eng::LineRenderer* line = SceneObject().GetComponent<eng::LineRenderer>();
    if (line == nullptr) {
        return;
    }
    const int n = line->PositionCount();
    for (int i = 0; i < n; ++i) {
        // Five positions get t = 0, 0.25, 0.5, 0.75 and 1. A single one takes 0, which avoids
        // dividing by zero.
        const float t = n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f;
        line->SetPosition(i, Bezier::GetPoint(startPoint_, startDirection_, endPoint_, endDirection_, t));
    }
}

// --- UIProgressBar ---

void UIProgressBar::Awake() {
    // The field can be loaded with any number, so it gets the same clamping here as in SetValue.
    value = std::isnan(value) ? 0.0f : std::fmin(std::fmax(value, 0.0f), 1.0f);
    for (eng::RectTransform* watched : {anchor.Get(), RectTransform()}) {
        if (watched != nullptr) {
            sizeWatch_ += watched->OnSizeChanged().Subscribe([this](eng::Vector2) { Refresh(); });
        }
    }
}

void UIProgressBar::Start() {
    Refresh();
}

void UIProgressBar::SetValue(float v) {
    value = std::isnan(v) ? 0.0f : std::fmin(std::fmax(v, 0.0f), 1.0f);
    Refresh();
}

void UIProgressBar::Refresh() {
    eng::RectTransform* a = anchor.Get();
    eng::RectTransform* b = bar.Get();
    if (a == nullptr || b == nullptr) {
        return;
    }
    // With value 0.5, an anchor 200 wide and a margin of 10, the width is 95. If barBound.x is 20,
    // a value of 0.1 gives 19 and hides the bar.
    const float width = value * (a->Rect().width - barBound.y);
    const bool shown = width > barBound.x;
    b->SceneObject().SetActive(shown);
    if (shown) {
        b->SetSizeWithCurrentAnchors(eng::RectAxis::Horizontal, width);
    }
}

// --- FitToWidthProjection ---

eng::Matrix4x4 FitToWidthProjection::Projection(const eng::Matrix4x4& base, float fieldOfView, float aspect) {
    eng::Matrix4x4 m = base;
    // Below 0 or from 90 degrees on the tangent is not a positive finite number.
    if (!(fieldOfView > 0 && fieldOfView < 90)) {
        return m;
    }
    const float a = std::tan(fieldOfView * 0.017453292f);
    m(0, 0) = 1 / a;
    // At 45 degrees a is 1, so with aspect 0.5 the diagonal becomes 1 and 0.5: the aspect changes
    // only the vertical scale.
    m(1, 1) = (1 / a) * aspect;
    return m;
}

void FitToWidthProjection::OnEnable() {
    eng::Camera* camera = SceneObject().GetComponent<eng::Camera>();
    if (camera == nullptr) {
        SetEnabled(false);
        return;
    }
    preRender_ = camera->OnPreRender().Subscribe([this](eng::Camera& c) { Apply(c); });
}

void FitToWidthProjection::OnDisable() {
    // Unsubscribing comes first, so no later render puts the replaced projection back.
    preRender_.Reset();
    if (eng::Camera* camera = SceneObject().GetComponent<eng::Camera>()) {
        camera->ResetProjectionMatrix();
        // The sort mode is set to Perspective whatever it was before enabling.
        camera->transparencySortMode = eng::TransparencySortMode::Perspective;
    }
}

void FitToWidthProjection::Apply(eng::Camera& camera) {
    // The camera's own perspective each time, so aspect changes (a rotated screen) follow.
    camera.ResetProjectionMatrix();
    camera.SetProjectionMatrix(Projection(camera.ProjectionMatrix(), camera.fieldOfView, camera.Aspect()));
    camera.transparencySortMode = eng::TransparencySortMode::Orthographic;
}

} // namespace Torvik
