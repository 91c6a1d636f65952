#pragma once
// A sprite drawn in the element's rectangle: whole (simple), with fixed corners and stretched
// middle (sliced, the borders come with the sprite), or partly (filled: progress bars, cooldown dials).
//
// Filling shows `fillAmount` (0..1) of the sprite. The origin is where filling starts, by method:
//   Horizontal: 0 left, 1 right          Vertical: 0 bottom, 1 top
//   Radial90:   0 bottom left, 1 top left, 2 top right, 3 bottom right (the corner the arc turns about)
//   Radial180:  0 bottom, 1 left, 2 top, 3 right (the edge the half-disc stands on)
//   Radial360:  0 bottom, 1 right, 2 top, 3 left (the direction the sweep starts from)
// Radial fills sweep clockwise when fillClockwise, else counter-clockwise.

#include "platform/ui/graphic.h"

namespace eng {

enum class ImageType { Simple = 0, Sliced = 1, Filled = 2 };
enum class FillMethod { Horizontal = 0, Vertical = 1, Radial90 = 2, Radial180 = 3, Radial360 = 4 };

class Image : public Graphic {
public:
    const UiAsset& Sprite() const { return sprite_; }
    void SetSprite(UiAsset sprite);
    ImageType Type() const { return type_; }
    void SetType(ImageType type);
    eng::FillMethod FillMethod() const { return fillMethod_; }
    void SetFillMethod(eng::FillMethod method);
    // 0..3, see the header comment; out-of-range values read as 0.
    int FillOrigin() const { return fillOrigin_ >= 0 && fillOrigin_ <= 3 ? fillOrigin_ : 0; }
    void SetFillOrigin(int origin);
    // Clamped to 0..1 (also when authored out of range).
    float FillAmount() const;
    void SetFillAmount(float amount);
    bool FillClockwise() const { return fillClockwise_; }
    void SetFillClockwise(bool clockwise);
    // Sliced: whether the middle part is drawn.
    bool FillCenter() const { return fillCenter_; }
    void SetFillCenter(bool fill);
    // Simple and filled: fit the sprite inside the rectangle keeping its proportions.
    bool PreserveAspect() const { return preserveAspect_; }
    void SetPreserveAspect(bool preserve);

    template <class V>
    void VisitFields(V& v) {
        VisitAll(*this, v);
    }
    template <class V>
    void VisitFields(V& v) const {
        VisitAll(*this, v);
    }

private:
    template <class Self, class V>
    static void VisitAll(Self& self, V& v) {
        VisitGraphic(self, v);
        v("sprite", self.sprite_);
        v("type", self.type_);
        v("fillMethod", self.fillMethod_);
        v("fillOrigin", self.fillOrigin_);
        v("fillAmount", self.fillAmount_);
        v("fillClockwise", self.fillClockwise_);
        v("fillCenter", self.fillCenter_);
        v("preserveAspect", self.preserveAspect_);
    }

    UiAsset sprite_;
    ImageType type_ = ImageType::Simple;
    eng::FillMethod fillMethod_ = FillMethod::Radial360;
    int fillOrigin_ = 0;
    float fillAmount_ = 1;
    bool fillClockwise_ = true;
    bool fillCenter_ = true;
    bool preserveAspect_ = false;
};

} // namespace eng
