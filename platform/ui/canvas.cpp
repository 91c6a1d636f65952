#include "platform/ui/canvas.h"

#include <cmath>

#include "platform/core/input.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/math/mathf.h"
#include "platform/ui/canvas_camera.h"
#include "platform/ui/rect_transform.h"

namespace eng {

namespace {
std::function<Component*()>& DefaultCamera() {
    static std::function<Component*()> resolver;
    return resolver;
}

void SetIfChanged(Transform& t, Vector3 position, Quaternion rotation, Vector3 scale, bool world) {
    if (world) {
        if (t.Position() != position) {
            t.SetPosition(position);
        }
        if (t.Rotation() != rotation) {
            t.SetRotation(rotation);
        }
    } else {
        if (t.LocalPosition() != position) {
            t.SetLocalPosition(position);
        }
        if (t.LocalRotation() != rotation) {
            t.SetLocalRotation(rotation);
        }
    }
    if (t.LocalScale() != scale) {
        t.SetLocalScale(scale);
    }
}
} // namespace

void Canvas::Awake() {
    if (SceneObject().GetComponent<RectTransform>() == nullptr) {
        SceneObject().AddComponent<RectTransform>();
    }
    Refresh();
}

void Canvas::Refresh() {
    if (World::HasCurrent() && !SceneObject().Detached() && IsRootCanvas()) {
        ApplyRootLayout(Input::ScreenSize());
    }
}

void Canvas::SetMatchWidthOrHeight(float match) {
    matchWidthOrHeight_ = Mathf::Clamp01(match);
    Refresh();
}

void Canvas::SetScaleFactor(float constant) {
    scaleFactor_ = constant > 0 ? constant : 1;
    Refresh();
}

float Canvas::ComputeScaleFactor(Vector2 screen, Vector2 reference, float matchWidthOrHeight) {
    if (screen.x <= 0 || screen.y <= 0 || reference.x <= 0 || reference.y <= 0) {
        return 1;
    }
    const float logWidth = std::log2(screen.x / reference.x);
    const float logHeight = std::log2(screen.y / reference.y);
    return std::exp2(Mathf::Lerp(logWidth, logHeight, matchWidthOrHeight));
}

float Canvas::ScaleFactor() const {
    const float constant = scaleFactor_ > 0 ? scaleFactor_ : 1;
    if (renderMode_ == RenderMode::WorldSpace || scaleMode_ == CanvasScaleMode::ConstantPixelSize) {
        return constant;
    }
    return ComputeScaleFactor(Input::ScreenSize(), referenceResolution_, Mathf::Clamp01(matchWidthOrHeight_));
}

void Canvas::SetDefaultCameraResolver(std::function<Component*()> resolver) {
    static const bool registered = [] {
        RegisterStaticReset([] { DefaultCamera() = nullptr; });
        return true;
    }();
    (void)registered;
    DefaultCamera() = std::move(resolver);
}

Component* Canvas::ResolveCamera() const {
    if (Component* c = worldCamera_.Get(); c != nullptr && c->Alive()) {
        return c;
    }
    if (DefaultCamera()) {
        return DefaultCamera()();
    }
    return nullptr;
}

const CanvasCamera* Canvas::EventCamera() const {
    if (renderMode_ == RenderMode::ScreenSpaceOverlay) {
        return nullptr;
    }
    return dynamic_cast<const CanvasCamera*>(ResolveCamera());
}

bool Canvas::IsRootCanvas() const {
    for (const eng::SceneObject* o = SceneObject().Parent(); o != nullptr; o = o->Parent()) {
        if (o->GetComponent<Canvas>() != nullptr) {
            return false;
        }
    }
    return true;
}

Canvas* Canvas::RootCanvas() {
    Canvas* root = this;
    for (const eng::SceneObject* o = SceneObject().Parent(); o != nullptr; o = o->Parent()) {
        if (Canvas* c = o->GetComponent<Canvas>()) {
            root = c;
        }
    }
    return root;
}

void Canvas::ApplyRootLayout(Vector2 screenSize) {
    RectTransform* rt = SceneObject().GetComponent<RectTransform>();
    if (rt == nullptr || renderMode_ == RenderMode::WorldSpace) {
        return;
    }
    const float scale = ScaleFactor();
    const Vector2 size = screenSize / scale;
    rt->Drive(size, {0.5f, 0.5f});
    eng::Transform& t = Transform();
    const Component* cameraComponent = renderMode_ == RenderMode::ScreenSpaceCamera ? ResolveCamera() : nullptr;
    const auto* camera = dynamic_cast<const CanvasCamera*>(cameraComponent);
    if (camera == nullptr) {
        SetIfChanged(t, {screenSize.x * 0.5f, screenSize.y * 0.5f, 0}, Quaternion::Identity(), {scale, scale, scale},
                     false);
        return;
    }
    // Facing the camera at planeDistance, as wide as the view is there: the rays through the screen's
    // centre and its right edge meet that plane half a view width apart.
    const eng::Transform& ct = cameraComponent->Transform();
    const Vector3 forward = ct.Forward();
    const Vector3 center = ct.Position() + forward * planeDistance_;
    const auto onPlane = [&](Vector2 pixel) {
        const Ray ray = camera->ScreenPointToRay(pixel);
        const float facing = Vector3::Dot(forward, ray.direction);
        const float distance = std::fabs(facing) < 1e-6f ? 0 : Vector3::Dot(forward, center - ray.origin) / facing;
        return ray.GetPoint(distance);
    };
    const Vector3 middle = onPlane(screenSize * 0.5f);
    const Vector3 edge = onPlane({screenSize.x, screenSize.y * 0.5f});
    const float halfWidth = Vector3::Distance(middle, edge);
    const float unit = size.x > 0 ? 2 * halfWidth / size.x : 1;
    SetIfChanged(t, middle, ct.Rotation(), {unit, unit, unit}, true);
}

} // namespace eng
