#pragma once
// Scene objects and their transforms.
//
// Coordinates are left-handed: X right, Y up, Z forward. Euler angles are degrees applied Z, then X,
// then Y; read-back angles are normalised to [0, 360). A scene object owns its children and its
// components; the world owns the root objects of each scene. World poses are derived from the local
// pose of the object and its parents and cached until something above changes.

#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/core/component.h"
#include "platform/math/matrix4x4.h"
#include "platform/math/quaternion.h"
#include "platform/math/vector.h"

namespace eng {

class Scene;

enum class Space { World, Self };

class Transform {
public:
    eng::SceneObject& SceneObject() const { return *object_; }

    Vector3 LocalPosition() const { return localPosition_; }
    Quaternion LocalRotation() const { return localRotation_; }
    Vector3 LocalScale() const { return localScale_; }
    Vector3 LocalEulerAngles() const { return localRotation_.EulerAngles(); }
    void SetLocalPosition(Vector3 p);
    void SetLocalRotation(Quaternion q);
    void SetLocalScale(Vector3 s);
    void SetLocalEulerAngles(Vector3 degrees) { SetLocalRotation(Quaternion::Euler(degrees)); }
    void SetLocalPositionAndRotation(Vector3 p, Quaternion q);

    Vector3 Position() const;
    Quaternion Rotation() const;
    Vector3 EulerAngles() const { return Rotation().EulerAngles(); }
    Vector3 LossyScale() const;
    void SetPosition(Vector3 p);
    void SetRotation(Quaternion q);
    void SetEulerAngles(Vector3 degrees) { SetRotation(Quaternion::Euler(degrees)); }
    void SetPositionAndRotation(Vector3 p, Quaternion q);

    Vector3 Forward() const { return Rotation() * Vector3::Forward(); }
    Vector3 Right() const { return Rotation() * Vector3::Right(); }
    Vector3 Up() const { return Rotation() * Vector3::Up(); }
    // Turns the object to face `direction`; a zero direction keeps the current rotation.
    void SetForward(Vector3 direction);

    const Matrix4x4& LocalToWorldMatrix() const;
    Matrix4x4 WorldToLocalMatrix() const;
    Vector3 TransformPoint(Vector3 p) const;
    Vector3 InverseTransformPoint(Vector3 p) const;
    // Rotation only (no scale).
    Vector3 TransformDirection(Vector3 d) const { return Rotation() * d; }
    Vector3 InverseTransformDirection(Vector3 d) const { return Quaternion::Inverse(Rotation()) * d; }
    // Rotation and scale.
    Vector3 TransformVector(Vector3 v) const;
    Vector3 InverseTransformVector(Vector3 v) const;

    // Points the forward axis at `target`; looking at its own position keeps the current rotation.
    void LookAt(Vector3 target, Vector3 worldUp = Vector3::Up());
    void LookAt(const Transform& target, Vector3 worldUp = Vector3::Up()) { LookAt(target.Position(), worldUp); }
    void Rotate(Vector3 eulerDegrees, Space space = Space::Self);
    void Rotate(Vector3 axis, float degrees, Space space = Space::Self);
    void RotateAround(Vector3 point, Vector3 axis, float degrees);
    void Translate(Vector3 delta, Space space = Space::Self);

    Transform* Parent() const;
    // Reparents; with `worldPositionStays` the world pose is kept, else the local pose. A null parent
    // makes it a root of its scene. Refuses (returns false) to parent under itself or a descendant.
    bool SetParent(Transform* parent, bool worldPositionStays = true);
    Transform& Root();
    int ChildCount() const;
    Transform& GetChild(int index) const;
    // A direct child by name, or a path of names separated by '/' ("Panel/Title").
    Transform* Find(std::string_view path) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    bool IsChildOf(const Transform& ancestor) const; // true for itself too
    // Monotonic counter bumped whenever this transform's world pose may have changed.
    std::uint64_t Version() const;

private:
    friend class SceneObject;
    friend class World;
    void MarkDirty();
    void UpdateWorld() const;

    eng::SceneObject* object_ = nullptr;
    Vector3 localPosition_ = Vector3::Zero();
    Quaternion localRotation_ = Quaternion::Identity();
    Vector3 localScale_ = Vector3::One();
    mutable bool dirty_ = true;
    mutable Matrix4x4 world_ = Matrix4x4::Identity();
    mutable Quaternion worldRotation_ = Quaternion::Identity();
    mutable std::uint64_t version_ = 0;
};

class SceneObject final : public Object {
public:
    ~SceneObject() override;

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& Tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }
    int Layer() const { return layer_; }
    void SetLayer(int layer);
    void SetLayerRecursively(int layer);

    bool ActiveSelf() const { return activeSelf_; }
    bool ActiveInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    eng::Transform& Transform() { return transform_; }
    const eng::Transform& Transform() const { return transform_; }
    SceneObject* Parent() const { return parent_; }
    eng::Scene* Scene() const { return scene_; }
    eng::World& World() const { return *world_; }
    // Not yet placed in a scene (a template clone under construction).
    bool Detached() const { return scene_ == nullptr; }
    const std::vector<std::unique_ptr<SceneObject>>& Children() const { return children_; }
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        static const std::string typeName = ShortTypeName(typeid(T));
        AttachComponent(std::move(c), &typeName, DetectCallbacks<T>());
        return raw;
    }
    // Used by the component registry, which knows the type only at run time.
    Component* AddComponent(std::unique_ptr<Component> c, const std::string* typeName, std::uint32_t callbacks) {
        Component* raw = c.get();
        AttachComponent(std::move(c), typeName, callbacks);
        return raw;
    }

    // The first component of type T (or derived), enabled or not; components whose destruction was
    // requested are skipped.
    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_) {
            if (c->Alive()) {
                if (auto* t = dynamic_cast<T*>(c.get())) {
                    return t;
                }
            }
        }
        return nullptr;
    }
    template <class T>
    bool TryGetComponent(T*& out) const {
        out = GetComponent<T>();
        return out != nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (const auto& c : components_) {
            if (c->Alive()) {
                if (auto* t = dynamic_cast<T*>(c.get())) {
                    out.push_back(t);
                }
            }
        }
        return out;
    }
    // Self first, then descendants depth-first in child order. Inactive objects are skipped
    // unless `includeInactive`.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) {
            return nullptr;
        }
        if (T* t = GetComponent<T>()) {
            return t;
        }
        for (const auto& child : children_) {
            if (T* t = child->GetComponentInChildren<T>(includeInactive)) {
                return t;
            }
        }
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren<T>(out, includeInactive);
        return out;
    }
    // Self first, then each parent up to the root.
    template <class T>
    T* GetComponentInParent(bool includeInactive = false) const {
        for (const SceneObject* o = this; o != nullptr; o = o->parent_) {
            if (includeInactive || o->activeInHierarchy_) {
                if (T* t = o->GetComponent<T>()) {
                    return t;
                }
            }
        }
        return nullptr;
    }

    // A descendant by name: direct children only, or the whole subtree depth-first.
    SceneObject* FindChild(std::string_view name, bool recursive = false) const;

private:
    friend class World;
    friend class Transform;
    friend class Scene;
    explicit SceneObject(eng::World& world, std::string name);
    void AttachComponent(std::unique_ptr<Component> c, const std::string* typeName, std::uint32_t callbacks);
    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy_) {
            return;
        }
        for (const auto& c : components_) {
            if (c->Alive()) {
                if (auto* t = dynamic_cast<T*>(c.get())) {
                    out.push_back(t);
                }
            }
        }
        for (const auto& child : children_) {
            child->CollectInChildren<T>(out, includeInactive);
        }
    }

    eng::World* world_;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool persistent_ = false;
    SceneObject* parent_ = nullptr;
    eng::Scene* scene_ = nullptr;
    eng::Transform transform_;
    std::vector<std::unique_ptr<SceneObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
};

inline Transform& Component::Transform() const {
    return object_->Transform();
}
inline const std::string& Component::Name() const {
    return object_->Name();
}

} // namespace eng
