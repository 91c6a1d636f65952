#pragma once
// The base of everything the UI draws. This layer keeps the data; the renderer draws it.
//
// The colour drawn is color * tint, with alpha multiplied by the canvas groups above. The tint
// belongs to transitions (a button darkening while pressed) and fades over unscaled time in the UI
// step, so authored colours stay as authored. `verticesDirty()` tells the renderer that the shape
// or colour changed since it last cleared the flag.
//
// A graphic that builds its own quads (UI particles) overrides `HasOwnMesh` and `PopulateMesh`; the
// painter then draws `OwnMesh()` with the texture of `OwnMeshTexture()` in place of the rectangle,
// batched with its neighbours like any other graphic.

#include <vector>

#include "platform/core/component.h"
#include "platform/data/math_json.h"
#include "platform/math/color.h"
#include "platform/math/vector.h"
#include "platform/ui/ui_asset.h"

namespace eng {

class Canvas;
class CanvasCamera;
class RectTransform;

// A corner of a graphic's own mesh, in the graphic's local space; the colour is final (the graphic's
// draw colour already applied).
struct UiVertex {
    Vector3 position;
    Vector2 uv;
    eng::Color color;
};

class Graphic : public Behaviour {
public:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    eng::Color Color() const { return color_; }
    void SetColor(eng::Color c);
    // Whether the pointer can hit this graphic.
    bool RaycastTarget() const { return raycastTarget_; }
    void SetRaycastTarget(bool target) { raycastTarget_ = target; }
    const UiAsset& Material() const { return material_; }
    void SetMaterial(UiAsset material);

    eng::Color Tint() const { return tint_; }
    // Moves the tint to `target` over `seconds` of unscaled time (at once when <= 0).
    void CrossFadeColor(eng::Color target, float seconds);
    // Advances a running fade (the UI step calls it).
    void AdvanceFade(float unscaledDeltaTime);
    bool Fading() const { return fadeDuration_ > 0; }
    // color * tint, with the canvas groups' alpha applied.
    eng::Color DrawColor() const;

    void SetVerticesDirty() { verticesDirty_ = true; }
    bool VerticesDirty() const { return verticesDirty_; }
    void ClearVerticesDirty() { verticesDirty_ = false; }

    virtual bool HasOwnMesh() const { return false; }
    // Quads of four corners each, wound bottom-left, top-left, top-right, bottom-right. PopulateMesh
    // runs only while the vertices are dirty and clears the flag, so painting one frame for several
    // cameras or a capture builds the mesh once.
    const std::vector<UiVertex>& OwnMesh();
    // The sprite whose texture the quads sample; none means the UI's white texture.
    virtual UiAsset OwnMeshTexture() const { return {}; }

    eng::RectTransform* RectTransform() const;
    // The root canvas above (or on) this object, or null.
    eng::Canvas* Canvas() const;
    // True when the screen point falls on this graphic; shapes other than the rectangle override it.
    virtual bool Raycast(Vector2 screenPoint, const CanvasCamera* camera) const;

protected:
    // Appends the quads to `quads` (handed over empty).
    virtual void PopulateMesh(std::vector<UiVertex>& quads) { (void)quads; }

    template <class Self, class V>
    static void VisitGraphic(Self& self, V& v) {
        v("color", self.color_);
        v("raycastTarget", self.raycastTarget_);
        v("material", self.material_);
    }

private:
    eng::Color color_ = Color::White();
    bool raycastTarget_ = true;
    UiAsset material_;
    eng::Color tint_ = Color::White();
    eng::Color fadeFrom_ = Color::White();
    eng::Color fadeTo_ = Color::White();
    float fadeDuration_ = 0;
    float fadeElapsed_ = 0;
    bool verticesDirty_ = true;
    std::vector<UiVertex> ownMesh_;
};

} // namespace eng
