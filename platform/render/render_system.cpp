#include "platform/render/render_system.h"

#include <algorithm>
#include <cmath>

#include "platform/base/log.h"
#include "platform/core/input.h"
#include "platform/core/scene_object.h"
#include "platform/math/mathf.h"
#include "platform/render/camera.h"

namespace eng {

namespace {

RenderSystem* gCurrent = nullptr;

} // namespace

RenderSystem::RenderSystem(RenderBackend& backend) : backend_(backend) {}

RenderSystem::~RenderSystem() {
    if (gCurrent == this) {
        gCurrent = previous_;
    }
    if (world_ != nullptr && World::HasCurrent() && &World::Current() == world_) {
        world_->RemoveSystem(this);
    }
}

void RenderSystem::Attach(World& world, int order) {
    world_ = &world;
    world.AddSystem(this, order);
    if (gCurrent != this) {
        previous_ = gCurrent;
        gCurrent = this;
    }
}

RenderSystem* RenderSystem::Current() {
    return gCurrent;
}

void RenderSystem::AddPainter(CanvasPainter* painter) {
    if (std::find(painters_.begin(), painters_.end(), painter) == painters_.end()) {
        painters_.push_back(painter);
    }
}

void RenderSystem::RemovePainter(CanvasPainter* painter) {
    painters_.erase(std::remove(painters_.begin(), painters_.end(), painter), painters_.end());
}

void RenderSystem::DrawOverlayRect(Rect pixels, Color color, std::shared_ptr<Texture2D> texture) {
    overlays_.push_back({pixels, color, std::move(texture)});
}

void RenderSystem::DrawMesh(std::shared_ptr<Mesh> mesh, const Matrix4x4& model, std::shared_ptr<Material> material,
                            int subMesh) {
    if (mesh) {
        meshes_.push_back({std::move(mesh), model,
                           material ? std::move(material) : std::shared_ptr<Material>(Material::Default()), subMesh});
    }
}

void RenderSystem::DrawLine(Vector3 from, Vector3 to, Color color, float width) {
    lines_.push_back({from, to, color, width});
}

const std::shared_ptr<Texture2D>& RenderSystem::BlobTexture() {
    static const std::shared_ptr<Texture2D> tex = [] {
        constexpr int n = 32;
        auto t = std::make_shared<Texture2D>(n, n, Color32{0, 0, 0, 0});
        t->name = "BlobShadow";
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n; ++x) {
                float dx = (static_cast<float>(x) + 0.5f) / n * 2 - 1, dy = (static_cast<float>(y) + 0.5f) / n * 2 - 1;
                float d = std::sqrt(dx * dx + dy * dy);
                // Full inside half the radius, smooth falloff to the rim.
                float a = Mathf::Clamp01((1.0f - d) / 0.5f);
                a = a * a * (3 - 2 * a);
                t->SetPixel(x, y, Color32{0, 0, 0, static_cast<std::uint8_t>(std::lround(a * 255))});
            }
        }
        return t;
    }();
    return tex;
}

namespace {

LightData SceneLight() {
    LightData light;
    light.ambient = RenderSettings::AmbientLight();
    if (!World::HasCurrent()) {
        return light;
    }
    bool found = false;
    World::Current().VisitObjects(false, [&](SceneObject& o) {
        if (Light* l = o.GetComponent<Light>(); l != nullptr && l->IsActiveAndEnabled()) {
            light.direction = l->Direction();
            light.color = l->color * l->intensity;
            found = true;
            return false;
        }
        return true;
    });
    if (!found) {
        light.color = Color::White() * 0.8f;
    }
    return light;
}

// Line quads facing the camera.
void AppendLine(GeometryBatch& g, Vector3 a, Vector3 b, Color color, float width, Vector3 eye) {
    Vector3 dir = b - a;
    Vector3 toEye = eye - (a + b) * 0.5f;
    Vector3 side = Vector3::Cross(dir, toEye).Normalized() * (width * 0.5f);
    if (side.SqrMagnitude() == 0) {
        side = Vector3{width * 0.5f, 0, 0};
    }
    g.AddQuad({a - side, {0, 0}, color}, {b - side, {0, 1}, color}, {b + side, {1, 1}, color},
              {a + side, {1, 0}, color});
}

} // namespace

void RenderSystem::AddBlobShadows(DrawCollector& out, const LightData& /*light*/) {
    GeometryBatch g;
    g.state.shader = ShaderKind::Transparent;
    g.state.texture = BlobTexture().get();
    g.state.depthWrite = false;
    g.state.cull = false;
    const float y = RenderSettings::ShadowPlaneHeight() + 0.01f;
    for (Renderer* r : Renderer::Active()) {
        if (r->blobShadowRadius <= 0 || !out.View().camera->cullingMask.Contains(r->SceneObject().Layer())) {
            continue;
        }
        Vector3 p = r->Transform().Position();
        float rad = r->blobShadowRadius;
        // Fainter as the caster rises above the plane.
        float a = Mathf::Clamp01(1.0f - (p.y - y) / (rad * 6.0f)) * 0.6f;
        if (a <= 0) {
            continue;
        }
        Color c{0, 0, 0, a};
        g.AddQuad({{p.x - rad, y, p.z - rad}, {0, 0}, c}, {{p.x - rad, y, p.z + rad}, {0, 1}, c},
                  {{p.x + rad, y, p.z + rad}, {1, 1}, c}, {{p.x + rad, y, p.z - rad}, {1, 0}, c});
    }
    // Shadows draw right after the opaque queue, before other blended draws.
    out.AddGeometry(std::move(g), out.View().position, 2500);
}

void RenderSystem::CollectCamera(Camera& camera, Vector2Int size, RenderFrame& frame) {
    camera.SetTargetSizeOverride(Vector2{static_cast<float>(size.x), static_cast<float>(size.y)});
    camera.OnPreRender().SafeInvoke(camera);
    ViewPass pass;
    pass.kind = PassKind::Camera;
    pass.view = camera.WorldToCameraMatrix();
    pass.projection = camera.ProjectionMatrix();
    pass.viewport = camera.PixelRect();
    pass.clear = camera.clearFlags;
    pass.clearColor = camera.backgroundColor;
    pass.light = SceneLight();
    CameraView view{
        &camera,           camera.Transform().Position(), camera.Transform().Forward(), pass.view, pass.projection,
        camera.PixelSize()};
    DrawCollector out(view);
    for (Renderer* r : Renderer::Active()) {
        if (camera.cullingMask.Contains(r->SceneObject().Layer())) {
            r->Collect(out);
        }
    }
    for (const ImmediateMesh& m : meshes_) {
        if (m.subMesh < m.mesh->SubMeshCount()) {
            out.AddMesh(*m.mesh, m.subMesh, DrawStateFor(*m.material), m.model, m.material->Color(),
                        m.material->RenderQueue(), m.material->Transparent());
        }
    }
    if (!lines_.empty()) {
        GeometryBatch g;
        g.state.shader = ShaderKind::Transparent;
        g.state.depthWrite = false;
        g.state.cull = false;
        for (const Line& l : lines_) {
            AppendLine(g, l.from, l.to, l.color, l.width, view.position);
        }
        out.AddGeometry(std::move(g), view.position, 4000);
    }
    AddBlobShadows(out, pass.light);
    out.Finish(pass.draws, camera.transparencySortMode);
    for (CanvasPainter* p : painters_) {
        p->PaintWorld(view, pass.draws);
    }
    frame.passes.push_back(std::move(pass));
    camera.SetTargetSizeOverride(std::nullopt);
}

RenderFrame RenderSystem::BuildFrame(Vector2Int size) {
    RenderFrame frame;
    frame.width = size.x;
    frame.height = size.y;
    std::vector<Camera*> cameras;
    if (World::HasCurrent()) {
        World::Current().VisitObjects(false, [&](SceneObject& o) {
            for (Camera* c : o.GetComponents<Camera>()) {
                if (c->IsActiveAndEnabled()) {
                    cameras.push_back(c);
                }
            }
            return true;
        });
    }
    std::stable_sort(cameras.begin(), cameras.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
    for (Camera* c : cameras) {
        CollectCamera(*c, size, frame);
    }
    const Vector2 target{static_cast<float>(size.x), static_cast<float>(size.y)};
    const Rect full{0, 0, target.x, target.y};
    auto screenPass = [&](PassKind kind) {
        ViewPass pass;
        pass.kind = kind;
        pass.view = Matrix4x4::Identity();
        pass.projection = Matrix4x4::Ortho(0, target.x, 0, target.y, -1000, 1000);
        pass.viewport = full;
        // Screen draws ignore depth, so nothing needs clearing.
        pass.clear = CameraClearFlags::Nothing;
        return pass;
    };
    ViewPass ui = screenPass(PassKind::ScreenCanvas);
    for (CanvasPainter* p : painters_) {
        p->PaintScreen(target, ui.draws);
    }
    if (!ui.draws.empty()) {
        frame.passes.push_back(std::move(ui));
    }
    if (!overlays_.empty()) {
        ViewPass ov = screenPass(PassKind::Overlay);
        for (const Overlay& o : overlays_) {
            GeometryBatch g;
            g.state.shader = ShaderKind::Transparent;
            g.state.texture = o.texture.get();
            g.state.depthTest = false;
            g.state.depthWrite = false;
            g.state.cull = false;
            const Rect& r = o.rect;
            g.AddQuad({{r.XMin(), r.YMin(), 0}, {0, 0}, o.color}, {{r.XMin(), r.YMax(), 0}, {0, 1}, o.color},
                      {{r.XMax(), r.YMax(), 0}, {1, 1}, o.color}, {{r.XMax(), r.YMin(), 0}, {1, 0}, o.color});
            ov.draws.emplace_back(std::move(g));
        }
        frame.passes.push_back(std::move(ov));
    }
    return frame;
}

void RenderSystem::Render() {
    Vector2Int size = backend_.SurfaceSize();
    RenderFrame frame = BuildFrame(size);
    backend_.DrawFrame(frame);
    ++framesRendered_;
    for (std::size_t i = 0; i < screenshots_.size();) {
        if (screenshots_[i].frame <= framesRendered_) {
            ScreenshotRequest req = std::move(screenshots_[i]);
            screenshots_.erase(screenshots_.begin() + static_cast<std::ptrdiff_t>(i));
            // The same world state, drawn again into an image of the requested size.
            Vector2Int capSize = req.size.x > 0 && req.size.y > 0 ? req.size : size;
            Result r = [&] {
                auto img = backend_.DrawToImage(BuildFrame(capSize));
                if (!img) {
                    return Result::Fail(img.Message());
                }
                return img->WritePng(req.path);
            }();
            if (r) {
                Log::Info("Screenshot written to " + req.path.string());
            } else {
                Log::Error("Screenshot failed: " + r.Message());
            }
            onScreenshot_.SafeInvoke(r);
            continue;
        }
        ++i;
    }
    overlays_.clear();
    meshes_.clear();
    lines_.clear();
}

ResultOf<Bitmap> RenderSystem::Capture(Vector2Int size) {
    if (size.x <= 0 || size.y <= 0) {
        size = backend_.SurfaceSize();
    }
    return backend_.DrawToImage(BuildFrame(size));
}

Result RenderSystem::SaveScreenshot(const std::filesystem::path& path, Vector2Int size) {
    auto img = Capture(size);
    if (!img) {
        return Result::Fail(img.Message());
    }
    return img->WritePng(path);
}

void RenderSystem::RequestScreenshot(ScreenshotRequest request) {
    screenshots_.push_back(std::move(request));
}

} // namespace eng
