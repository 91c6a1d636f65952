#pragma once
// A texture drawn in the element's rectangle with a chosen part of it (uvRect, in 0..1 texture
// coordinates; scrolling it scrolls the picture).

#include "platform/math/rect.h"
#include "platform/ui/graphic.h"

namespace eng {

class RawImage final : public Graphic {
public:
    const UiAsset& Texture() const { return texture_; }
    void SetTexture(UiAsset texture);
    Rect UvRect() const { return uvRect_; }
    void SetUvRect(Rect uv);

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
        v("texture", self.texture_);
        v("uvRect", self.uvRect_);
    }

    UiAsset texture_;
    Rect uvRect_{0, 0, 1, 1};
};

} // namespace eng
