#pragma once
// Components that draw: the common base, mesh filters and mesh renderers.

#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/data/math_json.h"
#include "platform/math/color.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/render_frame.h"
#include "platform/resources/asset_ref.h"

namespace eng {

class Camera;

// What a renderer sees of the camera it is collected for.
struct CameraView {
    const Camera* camera = nullptr;
    Vector3 position;
    Vector3 forward;
    Matrix4x4 view;
    Matrix4x4 projection;
    Vector2 targetSize;
};

// Gathers the draws of one camera pass. Opaque mesh draws are grouped by mesh and state; blended
// draws are kept with their sort distance and ordered back to front when the pass is finished.
class DrawCollector {
public:
    explicit DrawCollector(const CameraView& view);
    const CameraView& View() const { return view_; }
    // False when a sphere (world space) lies wholly outside the camera's view volume.
    bool SphereVisible(Vector3 center, float radius) const;
    // The same for a mesh's bounds under a model matrix.
    bool BoundsVisible(const Bounds& local, const Matrix4x4& model) const;
    int Culled() const { return culled_; }

    void AddMesh(const Mesh& mesh, int subMesh, const DrawState& state, const Matrix4x4& model, Color color, int queue,
                 bool blended);
    // World-space geometry; `center` is used for back-to-front sorting.
    void AddGeometry(GeometryBatch batch, Vector3 center, int queue);

    // Appends the sorted draws to `out`: opaque queues in ascending order, then blended draws by
    // queue and back to front, merging neighbours that can share a call.
    void Finish(std::vector<DrawItem>& out, TransparencySortMode sortMode);

private:
    struct Key {
        std::uint64_t mesh;
        int subMesh;
        int queue;
        DrawState state;
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct Opaque {
        Key key;
        MeshBatch batch;
    };
    struct Blended {
        int queue;
        float distance;
        std::uint64_t order;
        DrawItem item;
        Vector3 center;
    };
    float SortDistance(Vector3 center, TransparencySortMode mode) const;
    const CameraView& view_;
    Vector4 planes_[6];
    mutable int culled_ = 0;
    struct KeyHash {
        std::size_t operator()(const Key& k) const;
    };
    std::vector<Opaque> opaque_;
    std::unordered_map<Key, std::size_t, KeyHash> index_;
    std::vector<Blended> blended_;
};

// Base of everything that draws in the world.
class Renderer : public Behaviour {
public:
    bool castShadows = true;
    // A soft dark disc on the shadow plane under the object (characters); radius in world units, 0 off.
    float blobShadowRadius = 0;
    int sortingOrder = 0;

    // Shared materials, one per sub-mesh (the last one repeats for extra sub-meshes).
    const std::vector<std::shared_ptr<eng::Material>>& SharedMaterials() const { return shared_; }
    void SetSharedMaterials(std::vector<std::shared_ptr<eng::Material>> materials);
    void SetSharedMaterial(std::shared_ptr<eng::Material> material, int slot = 0);
    std::shared_ptr<eng::Material> SharedMaterial(int slot = 0) const;
    int MaterialCount() const { return static_cast<int>(shared_.size()); }

    // This renderer's own copy of slot `slot`, made from the shared material on first use; changes
    // to it never reach the shared material or other renderers.
    eng::Material* Material(int slot = 0);
    // The material this renderer draws slot `slot` with (its instance if it has one).
    const eng::Material* DrawMaterial(int slot) const;
    // Shorthands on the instance.
    void SetColor(Color c, int slot = 0) { Material(slot)->SetColor(c); }
    void SetMainTexture(std::shared_ptr<Texture2D> t, int slot = 0) { Material(slot)->SetMainTexture(std::move(t)); }

    // Adds this renderer's draws for a camera. Only called when enabled and active.
    virtual void Collect(DrawCollector& out) = 0;

    void OnEnable() override;
    void OnDisable() override;
    // Every enabled renderer on an active object, in the order they were enabled.
    static const std::vector<Renderer*>& Active();

    // Raised when a camera's pass is about to draw this renderer (after culling): once per drawing
    // camera and frame. Renderers that cull nothing raise it for every camera that collects them.
    Event<const Camera&>& OnWillRender() { return onWillRender_; }

protected:
    void RaiseWillRender(const DrawCollector& out) const {
        if (out.View().camera != nullptr && !onWillRender_.empty()) {
            onWillRender_.SafeInvoke(*out.View().camera);
        }
    }

private:
    Event<const Camera&> onWillRender_;
    std::vector<std::shared_ptr<eng::Material>> shared_;
    std::vector<std::shared_ptr<eng::Material>> instances_;
};

class MeshFilter : public Component {
public:
    std::shared_ptr<Mesh> mesh;
    // Authored: a primitive's name ("Cube", "Sphere", ...) or an OBJ resource path ("Meshes/Robot"),
    // resolved on Awake when no mesh was set by code.
    std::string meshName;
    ENG_FIELDS(meshName)

    void Awake() override;
    // Shorthand: a built-in primitive.
    void SetPrimitive(PrimitiveType type) { mesh = Primitives::Get(type); }
};

class MeshRenderer : public Renderer {
public:
    // Authored materials, one per sub-mesh; they become the shared materials on Awake.
    std::vector<AssetRef<eng::Material>> materials;
    ENG_FIELDS(materials, castShadows, blobShadowRadius, sortingOrder)

    void Awake() override;
    void Collect(DrawCollector& out) override;
};

DrawState DrawStateFor(const Material& m);

} // namespace eng
