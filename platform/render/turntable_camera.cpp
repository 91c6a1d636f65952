#include "platform/render/turntable_camera.h"

#include <algorithm>
#include <cmath>

#include "platform/core/scene_object.h"
#include "platform/core/time.h"
#include "platform/math/mathf.h"
#include "platform/render/camera.h"
#include "platform/render/renderer.h"

namespace eng {

void TurntableCamera::Frame(eng::SceneObject& subject) {
    bool any = false;
    Bounds b;
    for (MeshRenderer* r : subject.GetComponentsInChildren<MeshRenderer>()) {
        MeshFilter* f = r->SceneObject().GetComponent<MeshFilter>();
        if (f == nullptr || !f->mesh) {
            continue;
        }
        const Bounds& local = f->mesh->Bounds();
        const Matrix4x4& m = r->Transform().LocalToWorldMatrix();
        for (int i = 0; i < 8; ++i) {
            Vector3 corner{i & 1 ? local.Max().x : local.Min().x, i & 2 ? local.Max().y : local.Min().y,
                           i & 4 ? local.Max().z : local.Min().z};
            Vector3 w = m.MultiplyPoint3x4(corner);
            if (!any) {
                b = {w, Vector3::Zero()};
                any = true;
            } else {
                b.Encapsulate(w);
            }
        }
    }
    if (!any) {
        // UI or empty subjects: look at the object itself.
        b = {subject.Transform().Position(), Vector3::One()};
    }
    target = b.center;
    float radius = std::max(b.extents.Magnitude(), 0.1f);
    float fov = 60;
    if (Camera* cam = SceneObject().GetComponent<Camera>()) {
        fov = cam->fieldOfView;
        cam->nearClipPlane = std::max(0.01f, radius * 0.01f);
        cam->farClipPlane = std::max(100.0f, radius * 20);
    }
    distance = radius / std::sin(fov * 0.5f * Mathf::Deg2Rad) * 1.1f;
    Apply();
}

void TurntableCamera::LateUpdate() {
    yaw = std::fmod(yaw + degreesPerSecond * Time::UnscaledDeltaTime(), 360.0f);
    Apply();
}

void TurntableCamera::Apply() {
    Quaternion q = Quaternion::Euler(pitch, yaw, 0);
    Vector3 offset = q * Vector3{0, 0, -distance};
    Transform().SetPosition(target + offset);
    Transform().LookAt(target);
}

} // namespace eng
