#include "platform/render/render_backend.h"

namespace eng {

const char* BackendKindName(BackendKind kind) {
    switch (kind) {
    case BackendKind::Window:
        return "GL in a window";
    case BackendKind::Offscreen:
        return "GL offscreen";
    case BackendKind::Null:
        return "null";
    }
    return "?";
}

void NullRenderBackend::DrawFrame(const RenderFrame& frame) {
    stats_ = CountDraws(frame);
    ++frames_;
}

ResultOf<Bitmap> NullRenderBackend::DrawToImage(const RenderFrame& frame) {
    stats_ = CountDraws(frame);
    return ResultOf<Bitmap>::Fail("The null renderer makes no pictures");
}

} // namespace eng
