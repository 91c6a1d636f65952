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
            Log::Error(surface.Message());
            return nullptr;
        }
        return std::make_unique<GlRenderBackend>(std::move(*surface), BackendKind::Offscreen);
    }();
    return backend.get();
}

Camera* RenderTest::AddCamera(Vector3 position, Vector3 target, float fov) {
    SceneObject* o = World().CreateObject("Camera");
    o->Transform().SetPosition(position);
    o->Transform().LookAt(target);
    auto* cam = o->AddComponent<Camera>();
    cam->fieldOfView = fov;
    cam->backgroundColor = Color::Black();
    return cam;
}

SceneObject* RenderTest::AddMesh(PrimitiveType type, std::shared_ptr<Material> material, Vector3 position,
                                 Vector3 scale) {
    SceneObject* o = World().CreateObject("Mesh");
    o->Transform().SetPosition(position);
    o->Transform().SetLocalScale(scale);
    o->AddComponent<MeshFilter>()->SetPrimitive(type);
    o->AddComponent<MeshRenderer>()->SetSharedMaterial(std::move(material));
    return o;
}

Light* RenderTest::AddLight(Vector3 direction, Color color) {
    SceneObject* o = World().CreateObject("Light");
    o->Transform().SetRotation(Quaternion::LookRotation(direction));
    auto* l = o->AddComponent<Light>();
    l->color = color;
    return l;
}

} // namespace eng::testing
