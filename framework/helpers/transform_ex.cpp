#include "framework/helpers/transform_ex.h"

#include "platform/core/world.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_camera.h"

namespace Torvik::TransformEx {

namespace {
void SetLocalZ(eng::Transform& t, float z) {
    const eng::Vector3 p = t.LocalPosition();
    // Written only when it changes, so the transform's version stays put.
    if (p.z != z) {
        t.SetLocalPosition({p.x, p.y, z});
    }
}

const eng::CanvasCamera* CameraOn(const eng::SceneObject& object) {
    for (const auto& c : object.Components()) {
        if (c->Alive() && c->IsActiveAndEnabled()) {
            if (const auto* camera = dynamic_cast<const eng::CanvasCamera*>(c.get())) {
                return camera;
            }
        }
    }
    return nullptr;
}
} // namespace

eng::Transform* CopyValuesFrom(eng::Transform* self, const eng::Transform* source) {
    if (self == nullptr || source == nullptr) {
        return self;
    }
    self->SetLocalScale(source->LocalScale());
    self->SetLocalRotation(source->LocalRotation());
    self->SetLocalPosition(source->LocalPosition());
    eng::RectTransform* to = AsRectTransform(self);
    const eng::RectTransform* from = AsRectTransform(source);
    if (to != nullptr && from != nullptr) {
        to->SetAnchorMax(from->AnchorMax());
        to->SetAnchorMin(from->AnchorMin());
        to->SetSizeDelta(from->SizeDelta());
        SetAnchordPosition(to, GetAnchordPosition(from));
    }
    return self;
}

eng::Transform* SetChilderenActive(eng::Transform* self, bool active) {
    if (self == nullptr) {
        return nullptr;
    }
    for (int i = 0; i < self->ChildCount(); ++i) {
        eng::SceneObject& child = self->GetChild(i).SceneObject();
        if (child.ActiveSelf() != active) {
            child.SetActive(active);
        }
    }
    return self;
}

eng::Transform* SetActiveChild(eng::Transform* self, int index) {
    if (self == nullptr) {
        return nullptr;
    }
    for (int i = 0; i < self->ChildCount(); ++i) {
        eng::SceneObject& child = self->GetChild(i).SceneObject();
        const bool active = i == index;
        if (child.ActiveSelf() != active) {
            child.SetActive(active);
        }
    }
    return self;
}

eng::Transform* LookDirection(eng::Transform* self, eng::Vector3 forward, eng::Vector3 up) {
    if (self == nullptr) {
        return nullptr;
    }
    self->LookAt(self->Position() + forward, up);
    return self;
}

eng::Transform* FindRecursive(eng::Transform* self, std::string_view name, bool justActivates) {
    if (self == nullptr) {
        return nullptr;
    }
    const int count = self->ChildCount();
    for (int i = 0; i < count; ++i) {
        eng::Transform& child = self->GetChild(i);
        if (child.SceneObject().Name() == name && (!justActivates || child.SceneObject().ActiveInHierarchy())) {
            return &child;
        }
    }
    for (int i = 0; i < count; ++i) {
        if (eng::Transform* found = FindRecursive(&self->GetChild(i), name, justActivates)) {
            return found;
        }
    }
    return nullptr;
}

eng::Vector3 GetWorldScale(const eng::Transform* self) {
    eng::Vector3 scale = eng::Vector3::One();
    for (const eng::Transform* t = self; t != nullptr; t = t->Parent()) {
        const eng::Vector3 s = t->LocalScale();
        scale = {scale.x * s.x, scale.y * s.y, scale.z * s.z};
    }
    return scale;
}

eng::RectTransform* AsRectTransform(const eng::Transform* self) {
    return self != nullptr ? self->SceneObject().GetComponent<eng::RectTransform>() : nullptr;
}

eng::Vector3 GetAnchordPosition(const eng::RectTransform* self) {
    if (self == nullptr) {
        return eng::Vector3::Zero();
    }
    return eng::Vector3::FromXY(self->AnchoredPosition(), self->Transform().LocalPosition().z);
}

eng::RectTransform* SetAnchordPosition(eng::RectTransform* self, eng::Vector3 position) {
    if (self == nullptr) {
        return nullptr;
    }
    self->SetAnchoredPosition(position.Xy());
    SetLocalZ(self->Transform(), position.z);
    return self;
}

eng::RectTransform* SetAnchordPositionY(eng::RectTransform* self, float y) {
    if (self == nullptr) {
        return nullptr;
    }
    self->SetAnchoredPosition({self->AnchoredPosition().x, y});
    return self;
}

eng::RectTransform* SetAnchordHeight(eng::RectTransform* self, float height) {
    if (self == nullptr) {
        return nullptr;
    }
    self->SetSizeWithCurrentAnchors(eng::RectAxis::Vertical, height);
    return self;
}

eng::RectTransform* SetAnchordSize(eng::RectTransform* self, eng::Vector2 size) {
    if (self == nullptr) {
        return nullptr;
    }
    self->SetSizeWithCurrentAnchors(eng::RectAxis::Horizontal, size.x);
    self->SetSizeWithCurrentAnchors(eng::RectAxis::Vertical, size.y);
    return self;
}

eng::Vector2 LocalPointToLocalPointInRectangle(const eng::RectTransform* self, const eng::RectTransform* destination,
                                               const eng::CanvasCamera* camera) {
    if (self == nullptr || destination == nullptr) {
        return eng::Vector2::Zero();
    }
    eng::Vector3 centre = eng::Vector3::Zero();
    for (const eng::Vector3& corner : self->GetWorldCorners()) {
        centre += corner;
    }
    centre = centre / 4.0f;
    const eng::Vector2 screen = eng::RectTransform::WorldToScreenPoint(camera, centre);
    eng::Vector2 local = eng::Vector2::Zero();
    if (!destination->ScreenPointToLocalPointInRectangle(screen, camera, local)) {
        return eng::Vector2::Zero();
    }
    return local;
}

eng::Vector2 WorldPointToLocalPoint(const eng::RectTransform* self, eng::Vector3 worldPoint,
                                    const eng::CanvasCamera* camera, const eng::Canvas* canvas) {
    if (self == nullptr) {
        return eng::Vector2::Zero();
    }
    if (camera == nullptr) {
        camera = MainCamera();
    }
    if (canvas == nullptr) {
        if (eng::Canvas* above = self->SceneObject().GetComponentInParent<eng::Canvas>(true)) {
            canvas = above->RootCanvas();
        }
    }
    const bool overlay = canvas == nullptr || canvas->RenderMode() == eng::RenderMode::ScreenSpaceOverlay;
    const eng::Vector2 screen = eng::RectTransform::WorldToScreenPoint(camera, worldPoint);
    eng::Vector2 local = eng::Vector2::Zero();
    if (!self->ScreenPointToLocalPointInRectangle(screen, overlay ? nullptr : camera, local)) {
        return eng::Vector2::Zero();
    }
    return local;
}

const eng::CanvasCamera* MainCamera() {
    if (!eng::World::HasCurrent()) {
        return nullptr;
    }
    const eng::CanvasCamera* first = nullptr;
    const eng::CanvasCamera* tagged = nullptr;
    eng::World::Current().VisitObjects(false, [&](eng::SceneObject& o) {
        if (const eng::CanvasCamera* camera = CameraOn(o)) {
            if (first == nullptr) {
                first = camera;
            }
            if (o.CompareTag("MainCamera")) {
                tagged = camera;
            }
        }
        return tagged == nullptr;
    });
    return tagged != nullptr ? tagged : first;
}

} // namespace Torvik::TransformEx
