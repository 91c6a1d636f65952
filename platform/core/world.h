#pragma once
// The world: every scene object, the frame function, time, routines, input and the destroy queue.
// Exactly one world is current at a time; the app creates one for the whole run and every test
// creates a fresh one. Static state of higher layers registers a reset hook (static_reset.h) so that
// a test can start from nothing (`World::ResetStatics`).
//
// One frame (each block timed, see FrameStats):
//   1. platform events and input         (systems' PlatformEvents, then queued input is applied)
//   2. queued callbacks from other threads (MainThreadQueue)
//   3. fixed steps: pending Start, FixedUpdate, then each system's FixedStep (physics and its
//      trigger and collision events), repeated for the steps the frame clock asks for
//   4. pending Start, Update
//   5. routines and delayed calls waiting on time, the next frame or a condition
//   6. LateUpdate (the screen manager reads the back key here, at execution order -1000)
//   7. UI: layout, pointer events and UI motion (systems' UiUpdate; unscaled time)
//   8. render (systems' Render)
//   9. OnEndOfFrame, then routines waiting for the end of the frame
//  10. delayed destroys that fell due, then the destroy queue
// Each phase iterates a snapshot of its list: components added during a phase start running in
// the next one; components removed during a phase are skipped.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/input.h"
#include "platform/core/main_thread_queue.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/core/scene_object.h"
#include "platform/core/static_reset.h"
#include "platform/core/time.h"

namespace eng {

class World;

// A set of root objects. The world has the current scene and the persistent one, whose objects
// survive scene changes.
class Scene {
public:
    const std::string& Name() const { return name_; }
    const std::vector<std::unique_ptr<SceneObject>>& Roots() const { return roots_; }
    bool Persistent() const { return persistent_; }

private:
    friend class World;
    friend class SceneObject;
    friend class Transform;
    std::string name_;
    bool persistent_ = false;
    std::vector<std::unique_ptr<SceneObject>> roots_;
};

// A device-facing subsystem driven by the frame (physics, UI, renderer, audio). Registered with the
// world; called in ascending `order` within each hook.
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    virtual void PlatformEvents() {}
    virtual void FixedStep(float /*fixedDeltaTime*/) {}
    virtual void UiUpdate() {}
    virtual void Render() {}
    virtual void EndOfFrame() {}
    // An object (and its subtree) is about to be freed: drop anything that refers to it.
    virtual void OnObjectDestroyed(SceneObject&) {}
    // The application went to the background (true) or came back (false); sent before components hear it.
    virtual void ApplicationPause(bool /*paused*/) {}
};

enum class TimeKind { Game, Unscaled, Real };

enum class FrameBlock : int { Events, Queue, Fixed, Update, Routines, Late, Ui, Render, EndOfFrame, Destroy, Count };
const char* FrameBlockName(FrameBlock b);

struct FrameStats {
    std::array<double, static_cast<int>(FrameBlock::Count)> seconds{}; // last frame, per block
    double frameSeconds = 0;
    int fixedSteps = 0;
};

struct WorldSettings {
    FrameClockSettings clock{};
    std::uint64_t seed = 1;
    // When set the world reads real time from this clock (tests, fixed-delta runs); else the steady clock.
    RealClock* realClock = nullptr;
};

class World {
public:
    explicit World(WorldSettings settings = {});
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The current world. Only valid while one exists (checked).
    static World& Current();
    static bool HasCurrent();

    // Object creation. A new object is a root of the current scene unless a parent is given.
    SceneObject* CreateObject(std::string name, Transform* parent = nullptr);
    // An object outside every scene: it stays inactive in the hierarchy, so components added to it
    // get no callbacks until `Attach` puts it into a scene (template clones are built this way).
    SceneObject* CreateDetached(std::string name);
    // Puts a detached object under `parent` (or as a root of the current scene), keeping its local pose.
    void Attach(SceneObject* detached, Transform* parent);
    // Several detached objects at once; their components wake as one batch, in execution order
    // across all of them (a scene's roots).
    void Attach(const std::vector<SceneObject*>& detached, Transform* parent);

    // Requests destruction at the end of this frame (step 10). Harmless when repeated or when the
    // object is already gone. Destroying an object destroys its subtree.
    void Destroy(SceneObject* object);
    void Destroy(Component* component);
    // Destroys after `seconds` of the given time (game time by default).
    void Destroy(SceneObject* object, double seconds, TimeKind kind = TimeKind::Game);
    void Destroy(Component* component, double seconds, TimeKind kind = TimeKind::Game);

    // Moves a root object into the persistent scene; a child is first made a root (world pose kept).
    void MakePersistent(SceneObject* object);
    // Destroys every object of the current scene (at the end of the frame) and names the new one.
    void ChangeScene(std::string name);
    Scene& CurrentScene() { return *current_; }
    Scene& PersistentScene() { return *persistent_; }

    // The first active object with this name, searching the persistent scene after the current one.
    SceneObject* FindObject(std::string_view name) const;
    SceneObject* FindWithTag(std::string_view tag) const;
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const {
        T* found = nullptr;
        VisitObjects(includeInactive, [&](SceneObject& o) {
            if (found == nullptr) {
                found = o.GetComponent<T>();
            }
            return found == nullptr;
        });
        return found;
    }
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        VisitObjects(includeInactive, [&](SceneObject& o) {
            for (T* t : o.GetComponents<T>()) {
                out.push_back(t);
            }
            return true;
        });
        return out;
    }
    // Depth-first over both scenes; the visitor returns false to stop. Objects whose destruction was
    // requested (and their subtrees) are skipped by this and every query above, as if already gone.
    void VisitObjects(bool includeInactive, const std::function<bool(SceneObject&)>& visit) const;

    // Runs one frame with the real time read from the clock.
    void Frame();
    // Runs one frame as if `realElapsed` seconds had passed (a manual clock is advanced too).
    void Frame(double realElapsed);
    void SetFixedDeltaTime(float seconds);

    // Application events, delivered to every active component.
    void SendApplicationPause(bool paused);
    void SendApplicationFocus(bool focused);
    // Raises OnApplicationQuit once; the app then stops running frames.
    void RequestQuit();
    bool QuitRequested() const { return quitRequested_; }
    Event<>& OnQuit() { return onQuit_; }

    void AddSystem(EngineSystem* system, int order = 0);
    void RemoveSystem(EngineSystem* system);

    TimeState& Time() { return time_; }
    const eng::RealClock& RealClock() const { return *realClock_; }
    eng::Scheduler& Scheduler() { return scheduler_; }
    eng::MainThreadQueue& MainThreadQueue() { return queue_; }
    InputState& Input() { return input_; }
    const eng::FrameStats& FrameStats() const { return stats_; }
    HandleTable& Handles() { return handles_; }
    std::size_t ObjectCount() const { return handles_.LiveCount(); }

    // Runs every reset registered with eng::RegisterStaticReset (static_reset.h).
    static void ResetStatics() { eng::ResetStatics(); }

private:
    friend class SceneObject;
    friend class Transform;
    friend class Behaviour;

    struct Entry {
        int order;
        std::uint64_t seq;
        Component* component;
    };
    struct CallbackList {
        std::vector<Entry> entries;
        std::vector<Component*> pendingAdds; // enabled during a pass; merged after it
        bool hasHoles = false;
        bool iterating = false;
        void Add(Component* c);
        void Remove(Component* c);
        void EndPass();
        void Compact();
    };
    struct DelayedDestroy {
        ObjectId id;
        bool isComponent;
        TimeKind kind;
        double due;
    };

    void OnComponentAttached(Component* c);
    void UpdateHierarchyActivation(SceneObject& root);
    void CollectActivationChanges(SceneObject& o, bool parentActive, std::vector<Component*>& enabled,
                                  std::vector<Component*>& disabled);
    void EnableComponent(Component* c);
    void DisableComponent(Component* c);
    void CallAwakeAndEnable(std::vector<Component*>& batch);
    void RunStartPass();
    void ForgetPendingStart(Component* c);
    void RunList(CallbackList& list, std::uint32_t bit, void (Component::*fn)());
    void MarkDestroyRequested(SceneObject& o);
    void ProcessDelayedDestroys();
    void ProcessDestroyQueue();
    void DestroyNow(SceneObject* o);
    void DestroyComponentNow(Component* c);
    void CallOnDestroy(SceneObject& o);
    void NotifySystemsDestroyed(SceneObject& o);
    std::unique_ptr<SceneObject> Detach(SceneObject* o);
    bool Reparent(SceneObject* o, SceneObject* newParent, bool worldPositionStays, bool activate = true);
    void SetSceneRecursive(SceneObject& o, Scene* scene);
    void DestroyAllImmediately();
    double Now(TimeKind kind) const;
    template <class F>
    void Guard(Component* c, const char* what, F&& f);
    // Calls `call` on every enabled component of every active object.
    template <class F>
    void Broadcast(const char* what, F&& call);
    std::array<std::pair<std::uint32_t, CallbackList*>, 4> PhaseLists() {
        return {{{kCallbackFixedUpdate, &fixedList_},
                 {kCallbackUpdate, &updateList_},
                 {kCallbackLateUpdate, &lateList_},
                 {kCallbackEndOfFrame, &endList_}}};
    }

    WorldSettings settings_;
    HandleTable handles_;
    HandleTable* previousTable_ = nullptr;
    World* previousWorld_ = nullptr;
    FrameClock clock_;
    SteadyRealClock steadyClock_;
    ManualRealClock* manualClock_ = nullptr;
    eng::RealClock* realClock_ = nullptr;
    double lastRealTime_ = 0;
    TimeState time_;
    eng::Scheduler scheduler_;
    eng::MainThreadQueue queue_;
    InputState input_;
    eng::FrameStats stats_;

    std::unique_ptr<Scene> current_;
    std::unique_ptr<Scene> persistent_;
    std::vector<std::unique_ptr<SceneObject>> detached_;

    CallbackList fixedList_, updateList_, lateList_, endList_;
    // Components waiting for their Start, and the batch the start pass is working through. A component
    // freed while it waits is replaced by null in both (ForgetPendingStart), so neither is read again.
    std::vector<Component*> pendingStart_;
    std::vector<Component*> startBatch_;
    std::uint64_t nextSeq_ = 1;

    std::vector<ObjectId> destroyQueue_;
    std::vector<ObjectId> destroyComponentQueue_;
    std::vector<DelayedDestroy> delayed_;

    struct SystemEntry {
        int order;
        EngineSystem* system;
    };
    std::vector<SystemEntry> systems_;
    Event<> onQuit_;
    bool quitRequested_ = false;
    bool tearingDown_ = false;
};

// Engine-wide shorthands over the current world.
inline SceneObject* CreateObject(std::string name, Transform* parent = nullptr) {
    return World::Current().CreateObject(std::move(name), parent);
}
inline void Destroy(SceneObject* o) {
    World::Current().Destroy(o);
}
inline void Destroy(Component* c) {
    World::Current().Destroy(c);
}

} // namespace eng
