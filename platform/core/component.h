#pragma once
// Components and their lifecycle callbacks.
//
// Lifecycle, with the guarantees the world gives (every callback is wrapped: an exception is logged
// with the component's type and object name and the frame goes on):
//   Awake()          once, when the component first exists on an object that is active in the
//                    hierarchy (at once from AddComponent on an active object; for a template clone,
//                    after the whole tree exists, so references between its objects are set)
//   OnEnable()       each time it becomes enabled and active in the hierarchy, right after Awake the first time
//   Start()          once, before the first FixedUpdate or Update it receives (the next fixed or frame
//                    phase after it was enabled)
//   FixedUpdate()    every fixed step; `Time::deltaTime()` reads the fixed delta there
//   Update()         every frame
//   LateUpdate()     every frame, after the routines of the frame
//   OnEndOfFrame()   every frame, after rendering
//   OnTriggerEnter/Stay/Exit, OnCollisionEnter/Exit: after the physics step, on both objects
//   OnApplicationPause/Focus/Quit
//   OnDisable()      when it stops being enabled or active in the hierarchy, and before OnDestroy
//   OnDestroy()      once, when its object (or the component) is destroyed, if Awake ran
// Within each phase components run in ascending ExecutionOrder() (ordinary components 0), ties in
// the order they were created. Fixed, frame, late and end-of-frame callbacks are dispatched only to
// components whose class overrides them: override them as public members, and give no other member
// of a component one of these five names (`Start`, `FixedUpdate`, `Update`, `LateUpdate`,
// `OnEndOfFrame`), not even a private overload: the override check names them and would not compile.

#include <cstdint>
#include <string>
#include <type_traits>

#include "platform/core/object.h"
#include "platform/core/routine.h"

namespace eng {

class SceneObject;
class Transform;
class World;
class Collider;
struct Collision;

enum CallbackBits : std::uint32_t {
    kCallbackStart = 1u << 0,
    kCallbackFixedUpdate = 1u << 1,
    kCallbackUpdate = 1u << 2,
    kCallbackLateUpdate = 1u << 3,
    kCallbackEndOfFrame = 1u << 4,
};

class Component : public Object {
public:
    Component() = default;
    ~Component() override = default;

    eng::SceneObject& SceneObject() const { return *object_; }
    eng::Transform& Transform() const;
    const std::string& Name() const;
    // Enabled flag; components without one (plain components) are always enabled.
    bool Enabled() const { return enabled_; }
    // Enabled and on an object that is active in the hierarchy.
    bool IsActiveAndEnabled() const { return inWorld_; }

    // The lower runs first. Constant per class.
    virtual int ExecutionOrder() const { return 0; }

    // Lifecycle callbacks (see the header comment).
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnEndOfFrame() {}
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnTriggerStay(Collider&) {}
    virtual void OnTriggerExit(Collider&) {}
    virtual void OnCollisionEnter(const Collision&) {}
    virtual void OnCollisionExit(const Collision&) {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationFocus(bool /*focused*/) {}
    virtual void OnApplicationQuit() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    // Short class name for logs and templates ("Rigidbody", "Popup_Confirm"); set by AddComponent
    // and the component registry.
    const std::string& TypeName() const { return *typeName_; }

    std::uint32_t CallbackMask() const { return callbacks_; }

protected:
    bool enabled_ = true;

private:
    friend class World;
    friend class SceneObject;
    friend class Scheduler;
    friend class Behaviour;
    eng::SceneObject* object_ = nullptr;
    const std::string* typeName_ = nullptr;
    std::uint64_t seq_ = 0; // creation sequence, the tie-break of the execution order
    int order_ = 0;         // ExecutionOrder() read once
    std::uint32_t callbacks_ = 0;
    bool awoken_ = false;
    bool inWorld_ = false; // OnEnable ran and it is registered for callbacks
    bool started_ = false;
    bool startPending_ = false;
    bool destroyed_ = false; // OnDestroy ran
    int routineCount_ = 0;
};

// A component with an enabled flag that may be switched at run time, and routines (see routine.h).
class Behaviour : public Component {
public:
    // Switching runs OnEnable/OnDisable when the object is active in the hierarchy. Routines keep
    // running while the behaviour is disabled; they stop with the object's deactivation.
    void SetEnabled(bool enabled);

    // Runs the routine at once up to its first wait; it then belongs to this behaviour.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();
};

// Which per-phase callbacks a class overrides. A class that does not override Update inherits
// Component::Update, and `&T::Update` then has the type `void (Component::*)()`.
template <class T>
constexpr std::uint32_t DetectCallbacks() {
    std::uint32_t m = 0;
    using Fn = void (Component::*)();
    if constexpr (!std::is_same_v<decltype(&T::Start), Fn>) {
        m |= kCallbackStart;
    }
    if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), Fn>) {
        m |= kCallbackFixedUpdate;
    }
    if constexpr (!std::is_same_v<decltype(&T::Update), Fn>) {
        m |= kCallbackUpdate;
    }
    if constexpr (!std::is_same_v<decltype(&T::LateUpdate), Fn>) {
        m |= kCallbackLateUpdate;
    }
    if constexpr (!std::is_same_v<decltype(&T::OnEndOfFrame), Fn>) {
        m |= kCallbackEndOfFrame;
    }
    return m;
}

// The readable short name of a C++ type ("eng::Rigidbody" -> "Rigidbody").
std::string ShortTypeName(const std::type_info& type);

} // namespace eng
