#include "platform/core/scene_object.h"

#include <algorithm>
#include <atomic>
#include <cxxabi.h>

#include "platform/base/log.h"
#include "platform/core/world.h"

namespace eng {

namespace {
std::uint64_t NextTransformVersion() {
    static std::uint64_t counter = 0; // main thread only
    return ++counter;
}
} // namespace

std::string ShortTypeName(const std::type_info& type) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string full = (status == 0 && demangled != nullptr) ? demangled : type.name();
    std::free(demangled);
    // Drop namespaces but keep template arguments readable: "eng::Foo<eng::Bar>" -> "Foo<eng::Bar>".
    std::size_t cut = 0;
    int depth = 0;
    for (std::size_t i = 0; i < full.size(); ++i) {
        char ch = full[i];
        if (ch == '<') {
            ++depth;
        } else if (ch == '>') {
            --depth;
        } else if (depth == 0 && ch == ':' && i + 1 < full.size() && full[i + 1] == ':') {
            cut = i + 2;
        }
    }
    return full.substr(cut);
}

// ----------------------------------------------------------------------------------------------
// Transform

void Transform::MarkDirty() {
    version_ = NextTransformVersion();
    if (dirty_) {
        return; // a dirty transform's whole subtree is dirty already
    }
    dirty_ = true;
    for (const auto& child : object_->children_) {
        child->transform_.MarkDirty();
    }
}

void Transform::UpdateWorld() const {
    if (!dirty_) {
        return;
    }
    Matrix4x4 local = Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
    if (object_->parent_ != nullptr) {
        const Transform& p = object_->parent_->transform_;
        p.UpdateWorld();
        world_ = p.world_ * local;
        worldRotation_ = p.worldRotation_ * localRotation_;
    } else {
        world_ = local;
        worldRotation_ = localRotation_;
    }
    dirty_ = false;
}

std::uint64_t Transform::Version() const {
    return version_;
}

void Transform::SetLocalPosition(Vector3 p) {
    localPosition_ = p;
    MarkDirty();
}

void Transform::SetLocalRotation(Quaternion q) {
    localRotation_ = q.Normalized();
    MarkDirty();
}

void Transform::SetLocalScale(Vector3 s) {
    localScale_ = s;
    MarkDirty();
}

void Transform::SetLocalPositionAndRotation(Vector3 p, Quaternion q) {
    localPosition_ = p;
    localRotation_ = q.Normalized();
    MarkDirty();
}

Vector3 Transform::Position() const {
    UpdateWorld();
    return world_.MultiplyPoint3x4(Vector3::Zero());
}

Quaternion Transform::Rotation() const {
    UpdateWorld();
    return worldRotation_;
}

Vector3 Transform::LossyScale() const {
    UpdateWorld();
    // Undo the world rotation; what remains on the diagonal is the (approximate, under skew) scale.
    Matrix4x4 unrotated = Matrix4x4::Rotate(Quaternion::Inverse(worldRotation_)) * world_;
    return {unrotated.m[0], unrotated.m[5], unrotated.m[10]};
}

void Transform::SetPosition(Vector3 p) {
    if (object_->parent_ != nullptr) {
        localPosition_ = object_->parent_->transform_.InverseTransformPoint(p);
    } else {
        localPosition_ = p;
    }
    MarkDirty();
}

void Transform::SetRotation(Quaternion q) {
    if (object_->parent_ != nullptr) {
        localRotation_ = (Quaternion::Inverse(object_->parent_->transform_.Rotation()) * q).Normalized();
    } else {
        localRotation_ = q.Normalized();
    }
    MarkDirty();
}

void Transform::SetPositionAndRotation(Vector3 p, Quaternion q) {
    SetPosition(p);
    SetRotation(q);
}

void Transform::SetForward(Vector3 direction) {
    if (direction.SqrMagnitude() < 1e-12f) {
        return;
    }
    SetRotation(Quaternion::LookRotation(direction, Vector3::Up()));
}

const Matrix4x4& Transform::LocalToWorldMatrix() const {
    UpdateWorld();
    return world_;
}

Matrix4x4 Transform::WorldToLocalMatrix() const {
    return LocalToWorldMatrix().Inverse();
}

Vector3 Transform::TransformPoint(Vector3 p) const {
    return LocalToWorldMatrix().MultiplyPoint3x4(p);
}

Vector3 Transform::InverseTransformPoint(Vector3 p) const {
    return WorldToLocalMatrix().MultiplyPoint3x4(p);
}

Vector3 Transform::TransformVector(Vector3 v) const {
    return LocalToWorldMatrix().MultiplyVector(v);
}

Vector3 Transform::InverseTransformVector(Vector3 v) const {
    return WorldToLocalMatrix().MultiplyVector(v);
}

void Transform::LookAt(Vector3 target, Vector3 worldUp) {
    Vector3 d = target - Position();
    if (d.SqrMagnitude() < 1e-12f) {
        return; // looking at itself keeps the current rotation
    }
    SetRotation(Quaternion::LookRotation(d, worldUp));
}

void Transform::Rotate(Vector3 eulerDegrees, Space space) {
    Quaternion q = Quaternion::Euler(eulerDegrees);
    if (space == Space::Self) {
        SetLocalRotation(localRotation_ * q);
    } else {
        SetRotation(q * Rotation());
    }
}

void Transform::Rotate(Vector3 axis, float degrees, Space space) {
    if (space == Space::Self) {
        SetLocalRotation(localRotation_ * Quaternion::AngleAxis(degrees, axis));
    } else {
        SetRotation(Quaternion::AngleAxis(degrees, axis) * Rotation());
    }
}

void Transform::RotateAround(Vector3 point, Vector3 axis, float degrees) {
    Quaternion q = Quaternion::AngleAxis(degrees, axis);
    Vector3 p = Position();
    SetPosition(point + q * (p - point));
    SetRotation(q * Rotation());
}

void Transform::Translate(Vector3 delta, Space space) {
    if (space == Space::Self) {
        SetPosition(Position() + TransformDirection(delta));
    } else {
        SetPosition(Position() + delta);
    }
}

Transform* Transform::Parent() const {
    return object_->parent_ ? &object_->parent_->transform_ : nullptr;
}

bool Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    return object_->world_->Reparent(object_, newParent ? newParent->object_ : nullptr, worldPositionStays);
}

Transform& Transform::Root() {
    eng::SceneObject* o = object_;
    while (o->parent_ != nullptr) {
        o = o->parent_;
    }
    return o->transform_;
}

int Transform::ChildCount() const {
    return static_cast<int>(object_->children_.size());
}

Transform& Transform::GetChild(int index) const {
    return object_->children_.at(static_cast<std::size_t>(index))->transform_;
}

Transform* Transform::Find(std::string_view path) const {
    const eng::SceneObject* o = object_;
    while (!path.empty()) {
        std::size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        const eng::SceneObject* next = nullptr;
        for (const auto& child : o->children_) {
            if (child->name_ == part) {
                next = child.get();
                break;
            }
        }
        if (next == nullptr) {
            return nullptr;
        }
        o = next;
    }
    return o == object_ ? nullptr : const_cast<Transform*>(&o->transform_);
}

int Transform::GetSiblingIndex() const {
    const auto& list = object_->parent_  ? object_->parent_->children_
                       : object_->scene_ ? object_->scene_->roots_
                                         : object_->world_->detached_;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].get() == object_) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void Transform::SetSiblingIndex(int index) {
    auto& list = object_->parent_  ? object_->parent_->children_
                 : object_->scene_ ? object_->scene_->roots_
                                   : object_->world_->detached_;
    int current = GetSiblingIndex();
    if (current < 0) {
        return;
    }
    index = std::clamp(index, 0, static_cast<int>(list.size()) - 1);
    auto node = std::move(list[static_cast<std::size_t>(current)]);
    list.erase(list.begin() + current);
    list.insert(list.begin() + index, std::move(node));
}

void Transform::SetAsLastSibling() {
    SetSiblingIndex(1 << 30);
}

bool Transform::IsChildOf(const Transform& ancestor) const {
    for (const eng::SceneObject* o = object_; o != nullptr; o = o->parent_) {
        if (o == ancestor.object_) {
            return true;
        }
    }
    return false;
}

// ----------------------------------------------------------------------------------------------
// SceneObject

SceneObject::SceneObject(eng::World& world, std::string name) : world_(&world), name_(std::move(name)) {
    transform_.object_ = this;
}

SceneObject::~SceneObject() {
    // Children first, then components, each freed with its handle.
    children_.clear();
    components_.clear();
}

void SceneObject::SetLayer(int layer) {
    if (layer >= 0 && layer < 32) {
        layer_ = layer;
    }
}

void SceneObject::SetLayerRecursively(int layer) {
    SetLayer(layer);
    for (const auto& c : children_) {
        c->SetLayerRecursively(layer);
    }
}

void SceneObject::SetActive(bool active) {
    if (activeSelf_ == active) {
        return;
    }
    activeSelf_ = active;
    world_->UpdateHierarchyActivation(*this);
}

SceneObject* SceneObject::FindChild(std::string_view name, bool recursive) const {
    for (const auto& child : children_) {
        if (child->name_ == name) {
            return child.get();
        }
    }
    if (recursive) {
        for (const auto& child : children_) {
            if (SceneObject* found = child->FindChild(name, true)) {
                return found;
            }
        }
    }
    return nullptr;
}

void SceneObject::AttachComponent(std::unique_ptr<Component> c, const std::string* typeName, std::uint32_t callbacks) {
    Component* raw = c.get();
    raw->object_ = this;
    raw->typeName_ = typeName;
    raw->callbacks_ = callbacks;
    raw->order_ = raw->ExecutionOrder();
    raw->destroyRequested_ = destroyRequested_;
    components_.push_back(std::move(c));
    world_->OnComponentAttached(raw);
}

} // namespace eng
