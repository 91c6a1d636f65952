#include "platform/render/render_components.h"

#include "platform/render/camera.h"
#include "platform/render/font.h"
#include "platform/render/line_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/renderer.h"
#include "platform/render/text_mesh.h"
#include "platform/render/turntable_camera.h"
#include "platform/resources/resources.h"

namespace eng::render {

namespace {

void RegisterAssets() {
    Resources::RegisterLoader<Texture2D>({".png"}, [](const AssetFile& f) -> ResultOf<std::shared_ptr<Texture2D>> {
        auto t = Texture2D::Load(f.file);
        if (t) {
            (*t)->name = f.path;
        }
        return t;
    });
    Resources::RegisterLoader<Mesh>({".obj"}, [](const AssetFile& f) { return Mesh::LoadObj(f.file.string()); });
    Resources::RegisterLoader<Material>({".json"}, [](const AssetFile& f) -> ResultOf<std::shared_ptr<Material>> {
        auto text = ReadAllText(f.file);
        if (!text) {
            return ResultOf<std::shared_ptr<Material>>::Fail(text.Message());
        }
        auto m = Material::FromJson(*text, [](const std::string& path) { return Resources::Load<Texture2D>(path); });
        if (m) {
            (*m)->name = f.path;
        } else {
            return ResultOf<std::shared_ptr<Material>>::Fail(f.displayName + ": " + m.Message());
        }
        return m;
    });
    Resources::RegisterLoader<Font>({".ttf"}, [](const AssetFile& f) { return Font::Load(f.file); });
}

} // namespace

void Register(ComponentRegistry& registry) {
    RegisterAssets();
    registry.Register<Camera>("Camera");
    registry.Register<Light>("Light");
    registry.Register<MeshFilter>("MeshFilter");
    registry.Register<MeshRenderer>("MeshRenderer");
    registry.Register<LineRenderer>("LineRenderer");
    registry.Register<TrailRenderer>("TrailRenderer");
    registry.Register<ParticleSystem>("ParticleSystem");
    registry.Register<TextMesh>("TextMesh");
    registry.Register<TurntableCamera>("TurntableCamera");
}

} // namespace eng::render
