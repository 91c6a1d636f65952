#include "platform/ui/scroll_rect.h"

#include <cmath>

#include "platform/core/scene_object.h"
#include "platform/math/mathf.h"

namespace eng {

void ScrollRect::OnDisable() {
    dragging_ = false;
    velocity_ = Vector2::Zero();
}

RectTransform* ScrollRect::Viewport() const {
    if (RectTransform* v = viewport_.Get()) {
        return v;
    }
    return SceneObject().GetComponent<RectTransform>();
}

ScrollRect::Bounds2 ScrollRect::ContentBounds() const {
    const RectTransform* view = Viewport();
    const RectTransform* c = content_.Get();
    Bounds2 b{{Mathf::Infinity, Mathf::Infinity}, {Mathf::NegativeInfinity, Mathf::NegativeInfinity}};
    for (const Vector3& corner : c->GetWorldCorners()) {
        const Vector3 p = view->Transform().InverseTransformPoint(corner);
        b.min = Vector2::Min(b.min, {p.x, p.y});
        b.max = Vector2::Max(b.max, {p.x, p.y});
    }
    return b;
}

Vector2 ScrollRect::ClampOffset() const {
    const Rect view = Viewport()->Rect();
    const Bounds2 content = ContentBounds();
    Vector2 offset{0, 0};
    const Vector2 pivot = content_->Pivot();
    for (int axis = 0; axis < 2; ++axis) {
        if ((axis == 0 && !horizontal_) || (axis == 1 && !vertical_)) {
            continue;
        }
        const float viewMin = view.Min()[axis];
        const float viewMax = view.Max()[axis];
        const float size = content.Size()[axis];
        if (size <= viewMax - viewMin) {
            offset[axis] = viewMin + (viewMax - viewMin - size) * pivot[axis] - content.min[axis];
        } else if (content.min[axis] > viewMin) {
            offset[axis] = viewMin - content.min[axis];
        } else if (content.max[axis] < viewMax) {
            offset[axis] = viewMax - content.max[axis];
        }
        // Rounding in the corner transforms must not nudge the content every frame.
        if (std::fabs(offset[axis]) < 1e-3f) {
            offset[axis] = 0;
        }
    }
    return offset;
}

void ScrollRect::MoveContentTo(Vector2 anchoredPosition) {
    RectTransform* c = content_.Get();
    const Vector2 current = c->AnchoredPosition();
    if (!horizontal_) {
        anchoredPosition.x = current.x;
    }
    if (!vertical_) {
        anchoredPosition.y = current.y;
    }
    if (anchoredPosition != current) {
        c->SetAnchoredPosition(anchoredPosition);
    }
}

Vector2 ScrollRect::NormalizedPosition() const {
    if (!content_ || Viewport() == nullptr) {
        return {0, 0};
    }
    const Rect view = Viewport()->Rect();
    const Bounds2 content = ContentBounds();
    Vector2 out{0, 0};
    for (int axis = 0; axis < 2; ++axis) {
        const float hidden = content.Size()[axis] - view.Size()[axis];
        if (hidden <= 0) {
            out[axis] = view.Min()[axis] > content.min[axis] ? 1.0f : 0.0f;
        } else {
            out[axis] = (view.Min()[axis] - content.min[axis]) / hidden;
        }
    }
    return out;
}

void ScrollRect::SetNormalizedPosition(Vector2 position) {
    if (!content_ || Viewport() == nullptr) {
        return;
    }
    const Rect view = Viewport()->Rect();
    const Bounds2 content = ContentBounds();
    Vector2 target = content_->AnchoredPosition();
    for (int axis = 0; axis < 2; ++axis) {
        const float hidden = content.Size()[axis] - view.Size()[axis];
        if (hidden <= 0) {
            continue;
        }
        const float wantedMin = view.Min()[axis] - Mathf::Clamp01(position[axis]) * hidden;
        target[axis] += wantedMin - content.min[axis];
    }
    velocity_ = Vector2::Zero();
    MoveContentTo(target);
}

bool ScrollRect::LocalPoint(const PointerEventData& data, Vector2& local) const {
    const RectTransform* view = Viewport();
    return view != nullptr && view->ScreenPointToLocalPointInRectangle(data.position, data.pressEventCamera, local);
}

void ScrollRect::OnBeginDrag(PointerEventData& data) {
    // From the press, not from where the drag threshold was crossed, so the content stays under the finger.
    const RectTransform* view = Viewport();
    if (!IsActiveAndEnabled() || !content_ || view == nullptr ||
        !view->ScreenPointToLocalPointInRectangle(data.pressPosition, data.pressEventCamera, pointerStart_)) {
        return;
    }
    velocity_ = Vector2::Zero();
    contentStart_ = content_->AnchoredPosition();
    dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& data) {
    Vector2 local;
    if (!dragging_ || !IsActiveAndEnabled() || !content_ || !LocalPoint(data, local)) {
        return;
    }
    MoveContentTo(contentStart_ + (local - pointerStart_));
    if (movementType_ == ScrollMovementType::Clamped) {
        MoveContentTo(content_->AnchoredPosition() + ClampOffset());
    }
}

void ScrollRect::OnEndDrag(PointerEventData&) {
    dragging_ = false;
}

void ScrollRect::Tick(float dt) {
    RectTransform* c = content_.Get();
    if (c == nullptr || Viewport() == nullptr) {
        return;
    }
    const Vector2 position = c->AnchoredPosition();
    if (dt > 0) {
        if (dragging_ && inertia_ && hasPrevious_) {
            const Vector2 measured = (position - previousPosition_) / dt;
            velocity_ = Vector2::Lerp(velocity_, measured, dt * 10);
        } else if (!dragging_ && inertia_ && velocity_.SqrMagnitude() > 0) {
            velocity_ *= std::pow(decelerationRate_, dt);
            if (velocity_.Magnitude() < 1) {
                velocity_ = Vector2::Zero();
            }
            MoveContentTo(position + velocity_ * dt);
        } else if (!inertia_) {
            velocity_ = Vector2::Zero();
        }
    }
    if (movementType_ == ScrollMovementType::Clamped) {
        const Vector2 offset = ClampOffset();
        if (offset != Vector2::Zero()) {
            MoveContentTo(c->AnchoredPosition() + offset);
            // Hitting an end stops the glide along that axis.
            for (int axis = 0; axis < 2; ++axis) {
                if (offset[axis] != 0) {
                    velocity_[axis] = 0;
                }
            }
        }
    }
    previousPosition_ = c->AnchoredPosition();
    hasPrevious_ = true;
    const Vector2 normalized = NormalizedPosition();
    if (!reported_) {
        reported_ = true;
        reportedNormalized_ = normalized;
    } else if (!Vector2::Approximately(normalized, reportedNormalized_)) {
        reportedNormalized_ = normalized;
        onValueChanged_.Invoke(normalized);
    }
}

} // namespace eng
