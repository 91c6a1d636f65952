#include "tests/platform/render/render_fixture.h"

#include "platform/base/log.h"

namespace eng::testing {

GlRenderBackend* SharedGlBackend() {
    static std::unique_ptr<GlRenderBackend> backend = []() -> std::unique_ptr<GlRenderBackend> {
        GlSurfaceOptions o;
        o.width = 64;
        o.height = 64;
        o.visible = false;
        o.vsync = false;
        auto surface = GlSurface::Create(o);
        if (!surface) {
            Log::Error(surface.message());
            return nullptr;
        }
        return std::make_unique<GlRenderBackend>(std::move(*surface), BackendKind::Offscreen);
    }();
    return backend.get();
}

Camera* RenderTest::AddCamera(Vector3 position, Vector3 target, float fov) {
    SceneObject* o = world().CreateObject("Camera");
    o->transform().SetPosition(position);
    o->transform().LookAt(target);
    auto* cam = o->AddComponent<Camera>();
    cam->fieldOfView = fov;
    cam->backgroundColor = Color::black();
    return cam;
}

SceneObject* RenderTest::AddMesh(PrimitiveType type, std::shared_ptr<Material> material, Vector3 position,
                                 Vector3 scale) {
    SceneObject* o = world().CreateObject("Mesh");
    o->transform().SetPosition(position);
    o->transform().SetLocalScale(scale);
    o->AddComponent<MeshFilter>()->SetPrimitive(type);
    o->AddComponent<MeshRenderer>()->SetSharedMaterial(std::move(material));
    return o;
}

Light* RenderTest::AddLight(Vector3 direction, Color color) {
    SceneObject* o = world().CreateObject("Light");
    o->transform().SetRotation(Quaternion::LookRotation(direction));
    auto* l = o->AddComponent<Light>();
    l->color = color;
    return l;
}

} // namespace eng::testing
