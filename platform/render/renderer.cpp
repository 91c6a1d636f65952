#include "platform/render/renderer.h"

#include <algorithm>
#include <functional>

#include "platform/core/scene_object.h"
#include "platform/core/world.h"

namespace eng {

void GeometryBatch::AddQuad(const GeometryVertex& a, const GeometryVertex& b, const GeometryVertex& c,
                            const GeometryVertex& d) {
    auto base = static_cast<std::uint32_t>(vertices.size());
    vertices.insert(vertices.end(), {a, b, c, d});
    indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

RenderStats CountDraws(const RenderFrame& frame) {
    RenderStats s;
    s.passes = static_cast<int>(frame.passes.size());
    for (const ViewPass& pass : frame.passes) {
        for (const DrawItem& item : pass.draws) {
            if (const auto* m = std::get_if<MeshBatch>(&item)) {
                if (m->instances.empty() || m->mesh == nullptr) {
                    continue;
                }
                ++s.drawCalls;
                s.instances += static_cast<int>(m->instances.size());
                s.triangles += static_cast<std::int64_t>(m->mesh->Triangles(m->subMesh).size() / 3) *
                               static_cast<std::int64_t>(m->instances.size());
            } else {
                const auto& g = std::get<GeometryBatch>(item);
                if (g.indices.empty()) {
                    continue;
                }
                ++s.drawCalls;
                ++s.instances;
                s.triangles += static_cast<std::int64_t>(g.indices.size() / 3);
            }
        }
    }
    return s;
}

DrawState DrawStateFor(const Material& m) {
    DrawState s;
    s.shader = m.Shader();
    const auto& tex = m.MainTexture();
    s.texture = tex.get() == Texture2D::White().get() ? nullptr : tex.get();
    s.tilingOffset = {m.MainTextureScale().x, m.MainTextureScale().y, m.MainTextureOffset().x, m.MainTextureOffset().y};
    s.fadePower = m.Shader() == ShaderKind::Cone ? m.FadePower() : 1.0f;
    s.depthWrite = !m.Transparent();
    // Blended surfaces and flat cones are seen from both sides.
    s.cull = !m.Transparent();
    return s;
}

// ---- DrawCollector ----

DrawCollector::DrawCollector(const CameraView& view) : view_(view) {
    // Planes of the view volume from the rows of projection x view (GL clip space, -w..w).
    const Matrix4x4 m = view.projection * view.view;
    const Vector4 r0 = m.GetRow(0), r1 = m.GetRow(1), r2 = m.GetRow(2), r3 = m.GetRow(3);
    const Vector4 planes[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    for (int i = 0; i < 6; ++i) {
        float len = planes[i].Xyz().Magnitude();
        planes_[i] = len > 0 ? planes[i] / len : Vector4{0, 0, 0, 1};
    }
}

bool DrawCollector::SphereVisible(Vector3 center, float radius) const {
    for (const Vector4& p : planes_) {
        if (Vector3::Dot(p.Xyz(), center) + p.w < -radius) {
            ++culled_;
            return false;
        }
    }
    return true;
}

bool DrawCollector::BoundsVisible(const Bounds& local, const Matrix4x4& model) const {
    Vector3 center = model.MultiplyPoint3x4(local.center);
    // The bounds' radius under the model's largest axis scale.
    float sx = model.MultiplyVector({1, 0, 0}).Magnitude();
    float sy = model.MultiplyVector({0, 1, 0}).Magnitude();
    float sz = model.MultiplyVector({0, 0, 1}).Magnitude();
    float radius = local.extents.Magnitude() * std::max(sx, std::max(sy, sz));
    return SphereVisible(center, radius);
}

std::size_t DrawCollector::KeyHash::operator()(const Key& k) const {
    std::size_t h = std::hash<std::uint64_t>{}(k.mesh);
    auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
    mix(static_cast<std::size_t>(k.subMesh));
    mix(static_cast<std::size_t>(k.queue));
    mix(static_cast<std::size_t>(k.state.shader));
    mix(std::hash<const void*>{}(k.state.texture));
    return h;
}

void DrawCollector::AddMesh(const Mesh& mesh, int subMesh, const DrawState& state, const Matrix4x4& model, Color color,
                            int queue, bool blended) {
    if (blended) {
        // The distance is computed in Finish, with the camera's sort mode.
        Vector3 center = model.MultiplyPoint3x4(mesh.Bounds().center);
        blended_.push_back({queue, 0, blended_.size(), MeshBatch{&mesh, subMesh, state, {{model, color}}}, center});
        return;
    }
    Key key{mesh.Serial(), subMesh, queue, state};
    auto [it, inserted] = index_.try_emplace(key, opaque_.size());
    if (inserted) {
        opaque_.push_back({key, MeshBatch{&mesh, subMesh, state, {}}});
    }
    opaque_[it->second].batch.instances.push_back({model, color});
}

void DrawCollector::AddGeometry(GeometryBatch batch, Vector3 center, int queue) {
    if (batch.indices.empty()) {
        return;
    }
    blended_.push_back({queue, 0, blended_.size(), std::move(batch), center});
}

float DrawCollector::SortDistance(Vector3 center, TransparencySortMode mode) const {
    if (mode == TransparencySortMode::Orthographic) {
        return Vector3::Dot(center - view_.position, view_.forward);
    }
    return (center - view_.position).SqrMagnitude();
}

void DrawCollector::Finish(std::vector<DrawItem>& out, TransparencySortMode sortMode) {
    // Opaque instances near to far, and batches by their nearest instance, so that the depth test
    // rejects hidden pixels before they are shaded (fill rate is what a software rasteriser lacks).
    std::vector<float> nearest(opaque_.size());
    std::vector<std::pair<float, std::uint32_t>> keyed;
    std::vector<MeshInstance> sorted;
    for (std::size_t b = 0; b < opaque_.size(); ++b) {
        auto& inst = opaque_[b].batch.instances;
        keyed.clear();
        for (std::uint32_t i = 0; i < inst.size(); ++i) {
            keyed.emplace_back(Vector3::Dot(inst[i].model.GetPosition() - view_.position, view_.forward), i);
        }
        std::sort(keyed.begin(), keyed.end());
        sorted.clear();
        for (const auto& [d, i] : keyed) {
            sorted.push_back(inst[i]);
        }
        inst.swap(sorted);
        nearest[b] = keyed.empty() ? 0 : keyed.front().first;
    }
    std::vector<std::size_t> order(opaque_.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (opaque_[a].key.queue != opaque_[b].key.queue) {
            return opaque_[a].key.queue < opaque_[b].key.queue;
        }
        return nearest[a] < nearest[b];
    });
    for (std::size_t i : order) {
        out.emplace_back(std::move(opaque_[i].batch));
    }
    for (Blended& b : blended_) {
        b.distance = SortDistance(b.center, sortMode);
    }
    const std::size_t firstBlended = out.size();
    std::sort(blended_.begin(), blended_.end(), [](const Blended& a, const Blended& b) {
        if (a.queue != b.queue) {
            return a.queue < b.queue;
        }
        if (a.distance != b.distance) {
            return a.distance > b.distance; // far first
        }
        return a.order < b.order;
    });
    for (Blended& b : blended_) {
        // Neighbours in the sorted order with the same mesh and state can share one instanced call
        // without changing what is drawn over what.
        if (auto* mb = std::get_if<MeshBatch>(&b.item); mb != nullptr && out.size() > firstBlended) {
            if (auto* prev = std::get_if<MeshBatch>(&out.back());
                prev != nullptr && prev->mesh == mb->mesh && prev->subMesh == mb->subMesh && prev->state == mb->state) {
                prev->instances.push_back(mb->instances.front());
                continue;
            }
        }
        out.push_back(std::move(b.item));
    }
    opaque_.clear();
    index_.clear();
    blended_.clear();
}

// ---- Renderer ----

namespace {

std::vector<Renderer*>& ActiveRenderers() {
    static std::vector<Renderer*> list;
    return list;
}

} // namespace

void Renderer::OnEnable() {
    ActiveRenderers().push_back(this);
}

void Renderer::OnDisable() {
    auto& list = ActiveRenderers();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

const std::vector<Renderer*>& Renderer::Active() {
    return ActiveRenderers();
}

void Renderer::SetSharedMaterials(std::vector<std::shared_ptr<eng::Material>> materials) {
    shared_ = std::move(materials);
    instances_.clear();
}

void Renderer::SetSharedMaterial(std::shared_ptr<eng::Material> material, int slot) {
    if (slot < 0) {
        return;
    }
    if (slot >= static_cast<int>(shared_.size())) {
        shared_.resize(static_cast<std::size_t>(slot) + 1);
    }
    shared_[static_cast<std::size_t>(slot)] = std::move(material);
    if (slot < static_cast<int>(instances_.size())) {
        instances_[static_cast<std::size_t>(slot)].reset();
    }
}

std::shared_ptr<Material> Renderer::SharedMaterial(int slot) const {
    if (shared_.empty()) {
        return nullptr;
    }
    slot = std::clamp(slot, 0, static_cast<int>(shared_.size()) - 1);
    return shared_[static_cast<std::size_t>(slot)];
}

Material* Renderer::Material(int slot) {
    slot = std::max(slot, 0);
    if (slot >= static_cast<int>(instances_.size())) {
        instances_.resize(static_cast<std::size_t>(slot) + 1);
    }
    auto& inst = instances_[static_cast<std::size_t>(slot)];
    if (!inst) {
        std::shared_ptr<eng::Material> src =
            slot < static_cast<int>(shared_.size()) ? shared_[static_cast<std::size_t>(slot)] : nullptr;
        inst = src ? src->Clone() : std::make_shared<eng::Material>(ShaderKind::Lit);
        inst->name = (src ? src->name : std::string("Default")) + " (Instance)";
        if (slot >= static_cast<int>(shared_.size())) {
            shared_.resize(static_cast<std::size_t>(slot) + 1);
        }
    }
    return inst.get();
}

const Material* Renderer::DrawMaterial(int slot) const {
    if (slot >= 0 && slot < static_cast<int>(instances_.size()) && instances_[static_cast<std::size_t>(slot)]) {
        return instances_[static_cast<std::size_t>(slot)].get();
    }
    if (shared_.empty()) {
        return Material::Default().get();
    }
    const auto& m = shared_[static_cast<std::size_t>(std::clamp(slot, 0, static_cast<int>(shared_.size()) - 1))];
    return m ? m.get() : Material::Default().get();
}

void MeshFilter::Awake() {
    if (mesh || meshName.empty()) {
        return;
    }
    mesh = Primitives::ByName(meshName);
    if (!mesh) {
        mesh = Resources::Load<Mesh>(meshName);
    }
}

void MeshRenderer::Awake() {
    if (!materials.empty() && SharedMaterials().empty()) {
        std::vector<std::shared_ptr<eng::Material>> list;
        for (const auto& m : materials) {
            list.push_back(m.Shared());
        }
        SetSharedMaterials(std::move(list));
    }
}

void MeshRenderer::Collect(DrawCollector& out) {
    MeshFilter* filter = SceneObject().GetComponent<MeshFilter>();
    if (filter == nullptr || !filter->mesh || filter->mesh->Vertices().empty()) {
        return;
    }
    const Mesh& mesh = *filter->mesh;
    const Matrix4x4& model = Transform().LocalToWorldMatrix();
    if (!out.BoundsVisible(mesh.Bounds(), model)) {
        return;
    }
    RaiseWillRender(out);
    for (int s = 0; s < mesh.SubMeshCount(); ++s) {
        if (mesh.Triangles(s).empty()) {
            continue;
        }
        const eng::Material* m = DrawMaterial(s);
        out.AddMesh(mesh, s, DrawStateFor(*m), model, m->Color(), m->RenderQueue() + sortingOrder, m->Transparent());
    }
}

} // namespace eng
