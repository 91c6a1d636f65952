#include "platform/render/camera.h"

#include "platform/core/input.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/math/mathf.h"

namespace eng {

Vector2 Camera::PixelSize() const {
    return targetSize_ ? *targetSize_ : Input::ScreenSize();
}

Rect Camera::PixelRect() const {
    Vector2 s = PixelSize();
    return {rect.x * s.x, rect.y * s.y, rect.width * s.x, rect.height * s.y};
}

float Camera::Aspect() const {
    if (aspect_) {
        return *aspect_;
    }
    Rect r = PixelRect();
    return r.height > 0 ? r.width / r.height : 1.0f;
}

Matrix4x4 Camera::WorldToCameraMatrix() const {
    return Matrix4x4::WorldToCameraMatrix(Transform().Position(), Transform().Rotation());
}

Matrix4x4 Camera::ProjectionMatrix() const {
    if (projection_) {
        return *projection_;
    }
    return Matrix4x4::Perspective(fieldOfView, Aspect(), nearClipPlane, farClipPlane);
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
    Vector3 view = WorldToCameraMatrix().MultiplyPoint3x4(world);
    Vector4 clip = ProjectionMatrix() * Vector4{view.x, view.y, view.z, 1.0f};
    if (Mathf::Abs(clip.w) < 1e-6f) {
        return {0.5f, 0.5f, view.z};
    }
    return {(clip.x / clip.w) * 0.5f + 0.5f, (clip.y / clip.w) * 0.5f + 0.5f, view.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    Vector3 v = WorldToViewportPoint(world);
    Rect r = PixelRect();
    return {r.x + v.x * r.width, r.y + v.y * r.height, v.z};
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
    Rect r = PixelRect();
    float nx = r.width > 0 ? ((screen.x - r.x) / r.width) * 2.0f - 1.0f : 0.0f;
    float ny = r.height > 0 ? ((screen.y - r.y) / r.height) * 2.0f - 1.0f : 0.0f;
    Matrix4x4 invProj = ProjectionMatrix().Inverse();
    // A point on the view ray at depth 1, then scaled to the wanted depth.
    Vector4 p = invProj * Vector4{nx, ny, -1.0f, 1.0f};
    Vector3 viewPoint = p.w != 0 ? Vector3{p.x / p.w, p.y / p.w, p.z / p.w} : Vector3::Forward();
    if (Mathf::Abs(viewPoint.z) > 1e-6f) {
        viewPoint = viewPoint * (screen.z / viewPoint.z);
    }
    return WorldToCameraMatrix().Inverse().MultiplyPoint3x4(viewPoint);
}

Ray Camera::ScreenPointToRay(Vector2 screen) const {
    Vector3 nearPoint = ScreenToWorldPoint({screen.x, screen.y, nearClipPlane});
    Vector3 farPoint = ScreenToWorldPoint({screen.x, screen.y, nearClipPlane + 1.0f});
    return Ray(nearPoint, farPoint - nearPoint);
}

Camera* Camera::Main() {
    if (!World::HasCurrent()) {
        return nullptr;
    }
    Camera* first = nullptr;
    Camera* tagged = nullptr;
    World::Current().VisitObjects(false, [&](eng::SceneObject& o) {
        for (Camera* c : o.GetComponents<Camera>()) {
            if (!c->IsActiveAndEnabled()) {
                continue;
            }
            if (first == nullptr) {
                first = c;
            }
            if (o.CompareTag("MainCamera")) {
                tagged = c;
                return false;
            }
        }
        return true;
    });
    return tagged != nullptr ? tagged : first;
}

Vector3 Light::Direction() const {
    return Transform().Forward();
}

namespace {

struct Settings {
    Color ambient{0.35f, 0.35f, 0.4f, 1.0f};
    float shadowPlane = 0.0f;
};
Settings gSettings;

const bool gResetRegistered = [] {
    RegisterStaticReset([] { RenderSettings::ResetForTests(); });
    return true;
}();

} // namespace

Color RenderSettings::AmbientLight() {
    return gSettings.ambient;
}
void RenderSettings::SetAmbientLight(Color c) {
    gSettings.ambient = c;
}
float RenderSettings::ShadowPlaneHeight() {
    return gSettings.shadowPlane;
}
void RenderSettings::SetShadowPlaneHeight(float y) {
    gSettings.shadowPlane = y;
}
void RenderSettings::ResetForTests() {
    gSettings = {};
}

} // namespace eng
