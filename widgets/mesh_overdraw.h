#pragma once
// A second drawing of an object's mesh with an extra material (an outline, a glow, a highlight), in
// the frames after a camera drew the object.
//
// An enabled MeshOverdraw is listed in All(). When a camera is about to draw one of the renderers its
// object has when the widget is enabled, the widget marks itself visible. Once per frame (LateUpdate)
// the MeshOverdrawer, a persistent object of that name created with the first widget enabled, queues
// every listed widget marked visible on the current render system: each sub-mesh with the widget's
// material at the object's world transform, drawn by every camera of the next frame rendered (queued
// meshes cast no shadows). It then clears the marks. Nothing is queued without a render system, a
// mesh or a material.
//
// Main thread only; the list is reset between tests.

#include <memory>
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/data/fields.h"
#include "platform/render/material.h"
#include "platform/render/renderer.h"
#include "platform/resources/asset_ref.h"
#include "platform/resources/component_registry.h"

namespace eng {
class RenderSystem;
}

namespace Torvik {

class MeshOverdraw final : public eng::Behaviour {
public:
    eng::Ref<eng::MeshFilter> meshFilter;  // none authored: the object's own, on Awake
    eng::AssetRef<eng::Material> material; // none authored: its renderer's shared material, on Awake
    bool isVisible = false;                // a camera drew the object since the last overdraw
    ENG_FIELDS(meshFilter, material)

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    // The material drawn with: the authored one, else the renderer's taken on Awake; null for none.
    std::shared_ptr<eng::Material> Material() const;
    // The enabled widgets, in the order they were enabled.
    static const std::vector<MeshOverdraw*>& All();

private:
    std::shared_ptr<eng::Material> fallback_;
    eng::SubscriptionBag watch_;
};

class MeshOverdrawer final : public eng::Behaviour {
public:
    static constexpr std::string_view kName = "MeshOverdrawer";

    // The runner of the world: the persistent object's, created when there is none.
    static MeshOverdrawer& Ensure();

    void LateUpdate() override;
    // Queues the visible widgets on `renderer` and clears their marks (LateUpdate's work).
    static void DrawVisible(eng::RenderSystem& renderer);
};

void RegisterMeshOverdraw(eng::ComponentRegistry& registry);

} // namespace Torvik
