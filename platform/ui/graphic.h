#pragma once
// The base of everything the UI draws. This layer keeps the data; the renderer draws it.
//
// The colour drawn is color * tint, with alpha multiplied by the canvas groups above. The tint
// belongs to transitions (a button darkening while pressed) and fades over unscaled time in the UI
// step, so authored colours stay as authored. `verticesDirty()` tells the renderer that the shape
// or colour changed since it last cleared the flag.

#include "platform/core/component.h"
#include "platform/data/math_json.h"
#include "platform/math/color.h"
#include "platform/ui/ui_asset.h"

namespace eng {

class Canvas;
class CanvasCamera;
class RectTransform;

class Graphic : public Behaviour {
public:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    Color color() const { return color_; }
    void SetColor(Color c);
    // Whether the pointer can hit this graphic.
    bool raycastTarget() const { return raycastTarget_; }
    void SetRaycastTarget(bool target) { raycastTarget_ = target; }
    const UiAsset& material() const { return material_; }
    void SetMaterial(UiAsset material);

    Color tint() const { return tint_; }
    // Moves the tint to `target` over `seconds` of unscaled time (at once when <= 0).
    void CrossFadeColor(Color target, float seconds);
    // Advances a running fade (the UI step calls it).
    void AdvanceFade(float unscaledDeltaTime);
    bool fading() const { return fadeDuration_ > 0; }
    // color * tint, with the canvas groups' alpha applied.
    Color drawColor() const;

    void SetVerticesDirty() { verticesDirty_ = true; }
    bool verticesDirty() const { return verticesDirty_; }
    void ClearVerticesDirty() { verticesDirty_ = false; }

    RectTransform* rectTransform() const;
    // The root canvas above (or on) this object, or null.
    Canvas* canvas() const;
    // True when the screen point falls on this graphic; shapes other than the rectangle override it.
    virtual bool Raycast(Vector2 screenPoint, const CanvasCamera* camera) const;

protected:
    template <class Self, class V>
    static void VisitGraphic(Self& self, V& v) {
        v("color", self.color_);
        v("raycastTarget", self.raycastTarget_);
        v("material", self.material_);
    }

private:
    Color color_ = Color::white();
    bool raycastTarget_ = true;
    UiAsset material_;
    Color tint_ = Color::white();
    Color fadeFrom_ = Color::white();
    Color fadeTo_ = Color::white();
    float fadeDuration_ = 0;
    float fadeElapsed_ = 0;
    bool verticesDirty_ = true;
};

} // namespace eng
