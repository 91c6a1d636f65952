#include "platform/ui/rect_transform.h"

#include <cmath>

#include "platform/core/scene_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_camera.h"

namespace eng {

namespace {
// The parent's rectangle size that anchors refer to; zero without a layout parent.
Vector2 ParentSize(const RectTransform& rt) {
    const RectTransform* parent = rt.LayoutParent();
    return parent != nullptr ? parent->Rect().Size() : Vector2::Zero();
}
} // namespace

void RectTransform::Awake() {
    Relayout();
}

void RectTransform::SetAnchorMin(Vector2 v) {
    anchorMin_ = v;
    Relayout();
}
void RectTransform::SetAnchorMax(Vector2 v) {
    anchorMax_ = v;
    Relayout();
}
void RectTransform::SetAnchors(Vector2 min, Vector2 max) {
    anchorMin_ = min;
    anchorMax_ = max;
    Relayout();
}
void RectTransform::SetPivot(Vector2 v) {
    pivot_ = v;
    Relayout();
}
void RectTransform::SetAnchoredPosition(Vector2 v) {
    anchoredPosition_ = v;
    Relayout();
}
void RectTransform::SetSizeDelta(Vector2 v) {
    sizeDelta_ = v;
    Relayout();
}

void RectTransform::SetOffsetMin(Vector2 v) {
    const Vector2 change = v - OffsetMin();
    sizeDelta_ -= change;
    anchoredPosition_ += Vector2::Scale(change, Vector2::One() - pivot_);
    Relayout();
}

void RectTransform::SetOffsetMax(Vector2 v) {
    const Vector2 change = v - OffsetMax();
    sizeDelta_ += change;
    anchoredPosition_ += Vector2::Scale(change, pivot_);
    Relayout();
}

Rect RectTransform::Rect() const {
    const Vector2 size = Vector2::Scale(ParentSize(*this), anchorMax_ - anchorMin_) + sizeDelta_;
    return {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

void RectTransform::SetSizeWithCurrentAnchors(RectAxis axis, float size) {
    const int i = static_cast<int>(axis);
    sizeDelta_[i] = size - ParentSize(*this)[i] * (anchorMax_[i] - anchorMin_[i]);
    Relayout();
}

std::array<Vector3, 4> RectTransform::GetLocalCorners() const {
    const eng::Rect r = Rect();
    return {{{r.XMin(), r.YMin(), 0}, {r.XMin(), r.YMax(), 0}, {r.XMax(), r.YMax(), 0}, {r.XMax(), r.YMin(), 0}}};
}

std::array<Vector3, 4> RectTransform::GetWorldCorners() const {
    std::array<Vector3, 4> corners = GetLocalCorners();
    for (Vector3& c : corners) {
        c = Transform().TransformPoint(c);
    }
    return corners;
}

bool RectTransform::ScreenPointToLocalPointInRectangle(Vector2 screenPoint, const CanvasCamera* camera,
                                                       Vector2& local) const {
    // Overlay canvases live in screen pixels: the ray runs along +z through the pixel and may meet the
    // element's plane on either side of z = 0.
    const Ray ray = camera != nullptr ? camera->ScreenPointToRay(screenPoint)
                                      : Ray(Vector3{screenPoint.x, screenPoint.y, 0}, Vector3::Forward());
    const eng::Transform& t = Transform();
    const Vector3 normal = t.Rotation() * Vector3::Forward();
    const float facing = Vector3::Dot(normal, ray.direction);
    if (std::fabs(facing) < 1e-6f) {
        return false;
    }
    const float distance = Vector3::Dot(normal, t.Position() - ray.origin) / facing;
    if (camera != nullptr && distance < 0) {
        return false;
    }
    const Vector3 p = t.InverseTransformPoint(ray.GetPoint(distance));
    local = {p.x, p.y};
    return true;
}

bool RectTransform::RectangleContainsScreenPoint(Vector2 screenPoint, const CanvasCamera* camera) const {
    Vector2 local;
    return ScreenPointToLocalPointInRectangle(screenPoint, camera, local) && Rect().Contains(local);
}

Vector2 RectTransform::WorldToScreenPoint(const CanvasCamera* camera, Vector3 world) {
    if (camera == nullptr) {
        return {world.x, world.y};
    }
    const Vector3 s = camera->WorldToScreenPoint(world);
    return {s.x, s.y};
}

RectTransform* RectTransform::LayoutParent() const {
    const eng::SceneObject& self = SceneObject();
    if (const Canvas* canvas = self.GetComponent<Canvas>(); canvas != nullptr && canvas->IsRootCanvas()) {
        return nullptr;
    }
    return self.Parent() != nullptr ? self.Parent()->GetComponent<RectTransform>() : nullptr;
}

void RectTransform::ApplyLayout(const eng::Rect& parentRect) {
    const Vector2 anchorLow = parentRect.Min() + Vector2::Scale(parentRect.Size(), anchorMin_);
    const Vector2 anchorHigh = parentRect.Min() + Vector2::Scale(parentRect.Size(), anchorMax_);
    const Vector2 pivotPoint = anchorLow + Vector2::Scale(anchorHigh - anchorLow, pivot_) + anchoredPosition_;
    eng::Transform& t = Transform();
    const Vector3 current = t.LocalPosition();
    // Written only when it moved, so the transform's version (which renderers sync on) stays put.
    if (current.x != pivotPoint.x || current.y != pivotPoint.y) {
        t.SetLocalPosition({pivotPoint.x, pivotPoint.y, current.z});
    }
    ReportSize((anchorHigh - anchorLow) + sizeDelta_);
}

void RectTransform::Drive(Vector2 sizeDelta, Vector2 pivot) {
    sizeDelta_ = sizeDelta;
    pivot_ = pivot;
    anchorMin_ = anchorMax_ = Vector2::Zero();
    ReportSize(sizeDelta);
}

void RectTransform::Relayout() {
    if (const RectTransform* parent = LayoutParent()) {
        ApplyLayout(parent->Rect());
    } else {
        ReportSize(sizeDelta_);
    }
}

void RectTransform::ReportSize(Vector2 size) {
    if (sizeReported_ && size == reportedSize_) {
        return;
    }
    sizeReported_ = true;
    reportedSize_ = size;
    sizeChanged_.SafeInvoke(size);
}

} // namespace eng
