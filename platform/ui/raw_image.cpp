#include "platform/ui/raw_image.h"

namespace eng {

void RawImage::SetTexture(UiAsset texture) {
    texture_ = std::move(texture);
    SetVerticesDirty();
}

void RawImage::SetUvRect(Rect uv) {
    uvRect_ = uv;
    SetVerticesDirty();
}

} // namespace eng
