#pragma once
// Generation-checked handles for engine objects.
//
// Scene objects and components are owned by their parent and freed by the world's destroy queue at
// the end of a frame. Anything that keeps a reference across frames (a target, a screen, a delayed
// call's owner) holds a `Ref<T>` instead of a raw pointer: it reads as empty once the object is gone.
// A handle is a slot index plus the serial number the object got when it was created; serials are
// process-wide and never reused, so a stale handle can never resolve to a newer object, even one
// created in a later world.

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace eng {

struct ObjectId {
    std::uint32_t index = 0;
    std::uint32_t serial = 0; // 0 means "no object"
    friend bool operator==(const ObjectId&, const ObjectId&) = default;
};

class Object;

// The table behind every handle. One per world; the world installs it as current.
class HandleTable {
public:
    ObjectId Add(Object* object);
    void Remove(ObjectId id);
    Object* Resolve(ObjectId id) const {
        if (id.serial == 0 || id.index >= slots_.size()) {
            return nullptr;
        }
        const Slot& s = slots_[id.index];
        return s.serial == id.serial ? s.object : nullptr;
    }
    std::size_t LiveCount() const { return slots_.size() - free_.size(); }

    static HandleTable* current;

private:
    struct Slot {
        Object* object = nullptr;
        std::uint32_t serial = 0;
    };
    std::vector<Slot> slots_;
    std::vector<std::uint32_t> free_;
};

// Base of scene objects and components: a name and a handle.
class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    ObjectId Id() const { return id_; }
    // False once destruction has been requested (the object still exists until the end of the frame).
    bool Alive() const { return !destroyRequested_; }

protected:
    bool destroyRequested_ = false;

private:
    ObjectId id_;
    HandleTable* table_;
};

// A weak, generation-checked reference. `get()` is null once the object has been destroyed.
// Objects whose destruction was requested this frame still resolve (destruction is deferred);
// `alive()` tells them apart.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {} // NOLINT: implicit, so a Ref can be reset with `= nullptr`
    Ref(T* object) : id_(object ? object->Id() : ObjectId{}) {} // NOLINT: implicit by design
    template <class U>
    Ref(const Ref<U>& other) : id_(other.Id()) { // NOLINT: up-casts like pointers
        static_assert(std::is_base_of_v<T, U>);
    }

    T* Get() const {
        HandleTable* table = HandleTable::current;
        if (table == nullptr) {
            return nullptr;
        }
        return static_cast<T*>(table->Resolve(id_));
    }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    // True when the object exists and its destruction has not been requested.
    bool Alive() const {
        T* p = Get();
        return p != nullptr && p->Alive();
    }
    ObjectId Id() const { return id_; }
    void Reset() { id_ = {}; }
    friend bool operator==(const Ref& a, const Ref& b) { return a.id_ == b.id_; }
    friend bool operator==(const Ref& a, const T* b) { return a.Get() == b; }

private:
    ObjectId id_;
};

} // namespace eng
