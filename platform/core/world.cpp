/*
 * Runs a world of scene objects and their components, one frame at a time. Objects live in a tree
 * owned by the current scene, the persistent scene or a detached list. When activation changes,
 * components are woken, entered into sorted per-phase callback lists and queued for Start. Frame()
 * samples the clock, then runs systems, posted callbacks, fixed steps, updates, routines, UI and
 * rendering. Destruction requests only set flags and queue ids during a frame; the memory is
 * released in its last block, so raw pointers held by running passes stay usable. Exceptions from
 * component callbacks are logged and do not end the frame.
 */
#include "platform/core/world.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "platform/base/log.h"

namespace eng {

namespace {
// Set by the constructor to the newest world and put back by the destructor, so nested worlds have
// to be destroyed in reverse order of creation.
World* gCurrent = nullptr;

// Strict ordering by execution order, then by sequence: (0, 7) comes before (0, 9), which comes
// before (1, 2). The binary searches in Add and Remove depend on it.
bool EntryLess(const auto& e, int order, std::uint64_t seq) {
    return e.order < order || (e.order == order && e.seq < seq);
}

// Writes the wall time of its own scope into the given slot when it is destroyed. The value is
// overwritten, not accumulated, and the referenced double must outlive the timer.
class BlockTimer {
public:
    explicit BlockTimer(double& out) : out_(out), start_(std::chrono::steady_clock::now()) {}
    ~BlockTimer() { out_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count(); }

private:
    double& out_;
    std::chrono::steady_clock::time_point start_;
};
} // namespace

// The switch has no default label, so a compiler can warn when a new block lacks a name. Count and
// out-of-range values end up at the "?" return.
const char* FrameBlockName(FrameBlock b) {
    switch (b) {
    case FrameBlock::Events:
        return "events";
    case FrameBlock::Queue:
        return "queue";
    case FrameBlock::Fixed:
        return "fixed";
    case FrameBlock::Update:
        return "update";
    case FrameBlock::Routines:
        return "routines";
    case FrameBlock::Late:
        return "late";
    case FrameBlock::Ui:
        return "ui";
    case FrameBlock::Render:
        return "render";
    case FrameBlock::EndOfFrame:
        return "end-of-frame";
    case FrameBlock::Destroy:
        return "destroy";
    case FrameBlock::Count:
        break;
    }
    return "?";
}

// ----------------------------------------------------------------------------------------------
// Callback lists: kept sorted by (execution order, creation sequence). Removal leaves a hole so that
// a pass in progress keeps its indices; holes are compacted after the pass.

void World::CallbackList::Add(Component* c) {
    // A component enabled while its own list is running therefore gets its first call from that
    // list in a later pass; EndPass merges it.
    if (iterating) {
        // Inserting now would shift the indices of the pass in progress.
        pendingAdds.push_back(c);
        return;
    }
    Entry e{c->order_, c->seq_, c};
    // Fast path: a key that is not less than the last one either equals it, and refills that slot,
    // or belongs at the end. Components enabled in creation order with equal execution order avoid
    // the search and the shifting.
    if (entries.empty() || !EntryLess(e, entries.back().order, entries.back().seq)) {
        if (!entries.empty() && entries.back().order == e.order && entries.back().seq == e.seq) {
            entries.back().component = c;
            return;
        }
        entries.push_back(e);
        return;
    }
    // With keys (0,1), (0,5), (2,3), adding (0,4) finds (0,5) and inserts in front of it.
    auto it = std::lower_bound(entries.begin(), entries.end(), e,
                               [](const Entry& a, const Entry& b) { return EntryLess(a, b.order, b.seq); });
    if (it != entries.end() && it->order == e.order && it->seq == e.seq) {
        it->component = c; // re-enabled while its hole was still there
        return;
    }
    entries.insert(it, e);
}

// Finds the entry by binary search on the component's present order and sequence, so neither may
// change while the component is listed, or its entry would be missed and keep a stale pointer.
void World::CallbackList::Remove(Component* c) {
    // Covers a component that was enabled and disabled again within one pass, before it reached
    // the sorted entries.
    if (!pendingAdds.empty()) {
        std::erase(pendingAdds, c);
    }
    auto it = std::lower_bound(entries.begin(), entries.end(), Entry{c->order_, c->seq_, c},
                               [](const Entry& a, const Entry& b) { return EntryLess(a, b.order, b.seq); });
    // Sequence numbers come from one counter and are not reused within a world, so comparing them
    // is enough to identify the entry.
    if (it != entries.end() && it->seq == c->seq_) {
        it->component = nullptr;
        hasHoles = true;
    }
}

// Order matters: the flag is cleared first because Add would otherwise put each component straight
// back into pendingAdds, and holes are removed before the merge so that insertion works on live
// entries.
void World::CallbackList::EndPass() {
    iterating = false;
    Compact();
    if (!pendingAdds.empty()) {
        std::vector<Component*> adds;
        // Swapped into a local vector so the loop does not walk the member that Add can append to.
        adds.swap(pendingAdds);
        for (Component* c : adds) {
            Add(c);
        }
    }
}

void World::CallbackList::Compact() {
    if (hasHoles) {
        std::erase_if(entries, [](const Entry& e) { return e.component == nullptr; });
        hasHoles = false;
    }
}

// ----------------------------------------------------------------------------------------------

World::World(WorldSettings settings) : settings_(settings), clock_(settings.clock) {
    // Both globals are saved before being replaced, which lets a second world exist for a while
    // and hand control back to the first when it ends.
    previousWorld_ = gCurrent;
    previousTable_ = HandleTable::current;
    gCurrent = this;
    HandleTable::current = &handles_;
    // The supplied clock is held by raw pointer and not owned, so it has to stay valid for as long
    // as the world runs.
    realClock_ = settings.realClock != nullptr ? settings.realClock : &steadyClock_;
    // Null unless the clock is a manual one; Frame(double) uses this to choose between moving the
    // clock and shifting lastRealTime_.
    manualClock_ = dynamic_cast<ManualRealClock*>(realClock_);
    // Baseline for the first frame, which then measures time since construction and not since the
    // clock's zero.
    lastRealTime_ = realClock_->Now();
    time_.fixedDeltaTime = clock_.Settings().fixedDeltaTime;
    current_ = std::make_unique<Scene>();
    current_->name_ = "Main";
    persistent_ = std::make_unique<Scene>();
    persistent_->name_ = "Persistent";
    persistent_->persistent_ = true;
}

World::~World() {
    // The objects go first, while this world and its handle table are still the current ones,
    // because OnDisable and OnDestroy run during this step and may call World::Current(). The
    // globals are restored last.
    tearingDown_ = true;
    DestroyAllImmediately();
    scheduler_.Clear();
    queue_.Clear();
    gCurrent = previousWorld_;
    HandleTable::current = previousTable_;
}

// Aborts when there is no world, so callers that may run without one must ask HasCurrent() first.
World& World::Current() {
    if (gCurrent == nullptr) {
        std::fprintf(stderr, "fatal: no engine world exists\n");
        std::abort();
    }
    return *gCurrent;
}

bool World::HasCurrent() {
    return gCurrent != nullptr;
}

// Runs one component callback and turns whatever it throws into a log line, so a failing component
// does not stop the rest of a batch. The handlers read the component and its object, so both must
// still exist after a throw.
template <class F>
void World::Guard(Component* c, const char* what, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        Log::Error("Exception in " + c->TypeName() + "." + what + " on '" + c->SceneObject().Name() + "': " + e.what());
    } catch (...) {
        Log::Error("Exception in " + c->TypeName() + "." + what + " on '" + c->SceneObject().Name() + "'");
    }
}

// ----------------------------------------------------------------------------------------------
// Creation, hierarchy and activation

SceneObject* World::CreateObject(std::string name, Transform* parent) {
    // Built with new and not make_unique, which could not reach a non-public constructor. The
    // unique_ptr then moves into the parent's or scene's list, and raw stays valid because only
    // the pointer moves, not the object.
    std::unique_ptr<SceneObject> o(new SceneObject(*this, std::move(name)));
    SceneObject* raw = o.get();
    if (parent != nullptr) {
        SceneObject& p = parent->SceneObject();
        raw->parent_ = &p;
        raw->scene_ = p.scene_;
        // A child created under an object already marked for destruction is marked as well, since
        // it will be freed with that parent; queries then skip it and a separate Destroy call does
        // nothing.
        raw->destroyRequested_ = p.destroyRequested_;
        p.children_.push_back(std::move(o));
    } else {
        raw->scene_ = current_.get();
        current_->roots_.push_back(std::move(o));
    }
    // Computed directly, without callbacks. Components attached later are woken by
    // OnComponentAttached if this flag is set.
    raw->activeInHierarchy_ =
        raw->activeSelf_ && (raw->parent_ ? raw->parent_->activeInHierarchy_ : raw->scene_ != nullptr);
    return raw;
}

// The object belongs to no scene, so VisitObjects does not reach it. It stays in detached_ until
// Attach, Reparent or MakePersistent moves it, or teardown frees it.
SceneObject* World::CreateDetached(std::string name) {
    std::unique_ptr<SceneObject> o(new SceneObject(*this, std::move(name)));
    SceneObject* raw = o.get();
    detached_.push_back(std::move(o));
    return raw;
}

void World::Attach(SceneObject* detached, Transform* parent) {
    Attach(std::vector<SceneObject*>{detached}, parent);
}

void World::Attach(const std::vector<SceneObject*>& detached, Transform* parent) {
    // Placed first, then woken as one batch: execution order holds across all the roots.
    std::vector<SceneObject*> placed;
    for (SceneObject* o : detached) {
        // Only the top of a detached tree is accepted. Nulls, objects already placed and inner
        // nodes are skipped, which also makes a duplicate in the list harmless.
        if (o == nullptr || !o->Detached() || o->parent_ != nullptr) {
            continue;
        }
        if (Reparent(o, parent ? &parent->SceneObject() : nullptr, false, false)) {
            placed.push_back(o);
        }
    }
    // One pair of lists collects changes from all the roots, so CallAwakeAndEnable sorts across
    // them: a component of order -10 in the second root wakes before one of order 0 in the first.
    std::vector<Component*> enabled;
    std::vector<Component*> disabled;
    for (SceneObject* o : placed) {
        bool parentActive = o->parent_ ? o->parent_->activeInHierarchy_ : o->scene_ != nullptr;
        CollectActivationChanges(*o, parentActive, enabled, disabled);
    }
    if (!enabled.empty()) {
        CallAwakeAndEnable(enabled);
    }
}

// Takes the owning pointer out of whichever list holds the object and gives it to the caller, or
// returns null if it is not found. parent_ and scene_ keep their old values, so the caller must
// update them or drop the node.
std::unique_ptr<SceneObject> World::Detach(SceneObject* o) {
    std::vector<std::unique_ptr<SceneObject>>* list;
    if (o->parent_ != nullptr) {
        list = &o->parent_->children_;
    } else if (o->scene_ != nullptr) {
        list = &o->scene_->roots_;
    } else {
        list = &detached_;
    }
    for (auto it = list->begin(); it != list->end(); ++it) {
        if (it->get() == o) {
            std::unique_ptr<SceneObject> out = std::move(*it);
            list->erase(it);
            return out;
        }
    }
    return nullptr;
}

void World::SetSceneRecursive(SceneObject& o, Scene* scene) {
    o.scene_ = scene;
    for (const auto& c : o.children_) {
        SetSceneRecursive(*c, scene);
    }
}

// Moves a subtree to another parent, or to the root level when newParent is null. Returns true if
// the object is already there and false on a cycle or when no list owns it. The scene is updated
// for the whole subtree; activation is left to the caller if activate is false.
bool World::Reparent(SceneObject* o, SceneObject* newParent, bool worldPositionStays, bool activate) {
    // Walks from the new parent to its root. Meeting the object on the way would mean a cycle,
    // cutting the subtree off from any scene and making recursive walks endless.
    for (SceneObject* p = newParent; p != nullptr; p = p->parent_) {
        if (p == o) {
            Log::Error("Cannot parent '" + o->Name() + "' under itself or one of its descendants");
            return false;
        }
    }
    // A null parent alone does not mean nothing has to change: a detached object has no parent
    // either, but must still go on to join a scene.
    if (o->parent_ == newParent && (newParent != nullptr || o->scene_ != nullptr)) {
        return true;
    }
    // Read before the node is moved, because the world values are derived through the old parent.
    Vector3 worldPos{};
    Quaternion worldRot{};
    Vector3 worldScale{};
    if (worldPositionStays) {
        worldPos = o->transform_.Position();
        worldRot = o->transform_.Rotation();
        worldScale = o->transform_.LossyScale();
    }
    std::unique_ptr<SceneObject> node = Detach(o);
    if (!node) {
        return false;
    }
    Scene* scene;
    if (newParent != nullptr) {
        scene = newParent->scene_;
        o->parent_ = newParent;
        newParent->children_.push_back(std::move(node));
    } else {
        // A root stays in its scene; a detached object joins the current scene.
        scene = o->scene_ != nullptr ? o->scene_ : current_.get();
        o->parent_ = nullptr;
        scene->roots_.push_back(std::move(node));
    }
    SetSceneRecursive(*o, scene);
    Transform& t = o->transform_;
    t.dirty_ = false; // force MarkDirty to walk the whole subtree
    t.MarkDirty();
    if (worldPositionStays) {
        t.SetPosition(worldPos);
        t.SetRotation(worldRot);
        if (newParent != nullptr) {
            Vector3 ps = newParent->transform_.LossyScale();
            // Local scale is world scale divided by the parent's: a world scale of 6 under a
            // parent scale of 2 gives 3. With a parent scale of 0 the value 6 is kept, avoiding a
            // division by zero.
            auto safeDiv = [](float a, float b) { return b != 0 ? a / b : a; };
            t.SetLocalScale({safeDiv(worldScale.x, ps.x), safeDiv(worldScale.y, ps.y), safeDiv(worldScale.z, ps.z)});
        } else {
            t.SetLocalScale(worldScale);
        }
    }
    if (activate) {
        UpdateHierarchyActivation(*o);
    }
    return true;
}

// The sequence number is given before waking, since it is part of the key used by the callback
// lists. On an active object Awake, and OnEnable if the component is enabled, run before this
// returns.
void World::OnComponentAttached(Component* c) {
    c->seq_ = nextSeq_++;
    if (c->SceneObject().activeInHierarchy_) {
        std::vector<Component*> batch{c};
        CallAwakeAndEnable(batch);
    }
}

// Updates the effective active flags down the tree and lists the components affected, without
// calling them. Callbacks run later, when the flags of the whole subtree already agree.
void World::CollectActivationChanges(SceneObject& o, bool parentActive, std::vector<Component*>& enabled,
                                     std::vector<Component*>& disabled) {
    bool now = o.activeSelf_ && parentActive;
    // An unchanged node ends the descent, because its children depend only on this flag and their
    // own. Activating a parent with a switched-off child stops at that child and leaves its
    // subtree alone.
    if (now == o.activeInHierarchy_) {
        return;
    }
    o.activeInHierarchy_ = now;
    for (const auto& c : o.components_) {
        if (now) {
            enabled.push_back(c.get());
        } else {
            disabled.push_back(c.get());
        }
    }
    for (const auto& child : o.children_) {
        CollectActivationChanges(*child, now, enabled, disabled);
    }
}

void World::UpdateHierarchyActivation(SceneObject& root) {
    bool parentActive = root.parent_ ? root.parent_->activeInHierarchy_ : root.scene_ != nullptr;
    std::vector<Component*> enabled;
    std::vector<Component*> disabled;
    CollectActivationChanges(root, parentActive, enabled, disabled);
    for (Component* c : disabled) {
        // Routines are stopped even for a component that is not in the world: disabling a
        // Behaviour alone leaves its routines running, so some may remain at this point.
        if (c->routineCount_ > 0) {
            scheduler_.StopAllOf(static_cast<Behaviour*>(c));
        }
        if (c->inWorld_) {
            DisableComponent(c);
        }
    }
    if (!enabled.empty()) {
        CallAwakeAndEnable(enabled);
    }
}

// Runs Awake and OnEnable component by component, not all Awakes first: the first component may
// have had its OnEnable before the second has its Awake. The batch holds raw pointers, which is
// sound because Destroy only queues.
void World::CallAwakeAndEnable(std::vector<Component*>& batch) {
    std::stable_sort(batch.begin(), batch.end(), [](Component* a, Component* b) {
        return a->order_ < b->order_ || (a->order_ == b->order_ && a->seq_ < b->seq_);
    });
    for (Component* c : batch) {
        // Checked for each component, since the Awake or OnEnable of an earlier one may have
        // deactivated this object.
        if (c->destroyed_ || !c->object_->activeInHierarchy_) {
            continue;
        }
        // Awake runs once in a component's life, even if the component is disabled. The flag is
        // set before the call, so a nested activation from inside Awake does not repeat it.
        if (!c->awoken_) {
            c->awoken_ = true;
            Guard(c, "Awake", [c] { c->Awake(); });
        }
        // Everything is tested again because Awake may have disabled the component, deactivated
        // its object or already enabled it through a nested call.
        if (c->enabled_ && !c->inWorld_ && !c->destroyed_ && c->object_->activeInHierarchy_) {
            EnableComponent(c);
        }
    }
}

// Enters the component into the lists chosen by its callback mask and queues Start if it has not
// run yet. The list entries and the Start request exist before OnEnable runs, so OnEnable may
// disable the component again and find consistent state.
void World::EnableComponent(Component* c) {
    c->inWorld_ = true;
    const std::uint32_t m = c->callbacks_;
    for (auto [bit, list] : PhaseLists()) {
        if (m & bit) {
            list->Add(c);
        }
    }
    // startPending_ prevents a second queue entry when a component is switched off and on before
    // the next start pass.
    if (!c->started_ && !c->startPending_) {
        if (m & kCallbackStart) {
            c->startPending_ = true;
            pendingStart_.push_back(c);
        } else {
            // Without a Start callback there is nothing to wait for. Left pending, the component
            // would be skipped by RunList.
            c->started_ = true;
        }
    }
    Guard(c, "OnEnable", [c] { c->OnEnable(); });
}

// Leaves a pending Start in the queue on purpose of the later check: RunStartPass drops it if the
// component is still out of the world, and the next enable queues it again.
void World::DisableComponent(Component* c) {
    c->inWorld_ = false;
    const std::uint32_t m = c->callbacks_;
    for (auto [bit, list] : PhaseLists()) {
        if (m & bit) {
            list->Remove(c);
        }
    }
    Guard(c, "OnDisable", [c] { c->OnDisable(); });
}

void Behaviour::SetEnabled(bool enabled) {
    if (enabled_ == enabled) {
        return;
    }
    enabled_ = enabled;
    eng::SceneObject& o = SceneObject();
    // On an inactive object only the flag changes; CallAwakeAndEnable reads it when the object
    // becomes active.
    if (!o.ActiveInHierarchy() || destroyed_) {
        return;
    }
    World& w = o.World();
    if (enabled && !inWorld_) {
        std::vector<Component*> batch{this};
        w.CallAwakeAndEnable(batch);
    } else if (!enabled && inWorld_) {
        w.DisableComponent(this);
    }
}

RoutineHandle Behaviour::StartRoutine(Routine routine) {
    if (!SceneObject().ActiveInHierarchy()) {
        Log::Warning("Routine not started: '" + Name() + "' is inactive");
        return {};
    }
    return SceneObject().World().Scheduler().Start(std::move(routine), this);
}

void Behaviour::StopRoutine(RoutineHandle handle) {
    SceneObject().World().Scheduler().Stop(handle);
}

void Behaviour::StopAllRoutines() {
    SceneObject().World().Scheduler().StopAllOf(this);
}

// Runs the queued Starts in execution order. A component enabled by one of these Starts goes into
// pendingStart_ and waits for the next pass.
void World::RunStartPass() {
    if (pendingStart_.empty()) {
        return;
    }
    // Entries nulled by ForgetPendingStart must go before the sort, whose comparison dereferences
    // both pointers.
    std::erase(pendingStart_, nullptr);
    startBatch_.swap(pendingStart_);
    pendingStart_.clear();
    std::stable_sort(startBatch_.begin(), startBatch_.end(), [](Component* a, Component* b) {
        return a->order_ < b->order_ || (a->order_ == b->order_ && a->seq_ < b->seq_);
    });
    // By index: a Start may free a later entry (nulled) but never adds to this batch.
    for (std::size_t i = 0; i < startBatch_.size(); ++i) {
        Component* c = startBatch_[i];
        if (c == nullptr || !c->startPending_) {
            continue; // disabled or destroyed since
        }
        c->startPending_ = false;
        if (!c->inWorld_) {
            continue;
        }
        // Set before the call, so that disabling and re-enabling the component inside its own
        // Start does not queue another one.
        c->started_ = true;
        Guard(c, "Start", [c] { c->Start(); });
    }
    startBatch_.clear();
}

// Must run before a component is freed. Entries are nulled and not erased, which keeps the indices
// of a running start pass valid.
void World::ForgetPendingStart(Component* c) {
    if (!c->startPending_) {
        return;
    }
    c->startPending_ = false;
    std::replace(pendingStart_.begin(), pendingStart_.end(), c, static_cast<Component*>(nullptr));
    std::replace(startBatch_.begin(), startBatch_.end(), c, static_cast<Component*>(nullptr));
}

// Calls one phase method on each live entry. The size can be read once because additions are
// deferred and removals leave holes while iterating is set; EndPass then applies both.
void World::RunList(CallbackList& list, std::uint32_t bit, void (Component::*fn)()) {
    (void)bit;
    list.iterating = true;
    const std::size_t n = list.entries.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = list.entries[i].component;
        // A component enabled during Update with a pending Start also misses this frame's
        // LateUpdate. One without a Start callback gets LateUpdate in the same frame and its first
        // Update in the next.
        if (c == nullptr || c->startPending_) {
            continue; // removed during this pass, or waiting for its Start
        }
        try {
            (c->*fn)();
        } catch (const std::exception& e) {
            Log::Error("Exception in " + c->TypeName() + " callback on '" + c->SceneObject().Name() + "': " + e.what());
        } catch (...) {
            Log::Error("Exception in " + c->TypeName() + " callback on '" + c->SceneObject().Name() + "'");
        }
    }
    list.EndPass();
}

// ----------------------------------------------------------------------------------------------
// Destruction

void World::MarkDestroyRequested(SceneObject& o) {
    o.destroyRequested_ = true;
    for (const auto& c : o.components_) {
        c->destroyRequested_ = true;
    }
    for (const auto& child : o.children_) {
        MarkDestroyRequested(*child);
    }
}

void World::Destroy(SceneObject* object) {
    if (object == nullptr || object->destroyRequested_) {
        return;
    }
    MarkDestroyRequested(*object);
    // The id is queued, not the pointer, because the object may be freed along with another entry
    // before its turn comes.
    destroyQueue_.push_back(object->Id());
}

void World::Destroy(Component* component) {
    if (component == nullptr || component->destroyRequested_) {
        return;
    }
    component->destroyRequested_ = true;
    destroyComponentQueue_.push_back(component->Id());
}

// Game and unscaled time are the values fixed at the start of the frame, while real time is read
// from the clock on each call and moves on within a frame.
double World::Now(TimeKind kind) const {
    switch (kind) {
    case TimeKind::Game:
        return time_.time;
    case TimeKind::Unscaled:
        return time_.unscaledTime;
    case TimeKind::Real:
        return realClock_->Now();
    }
    return time_.time;
}

void World::Destroy(SceneObject* object, double seconds, TimeKind kind) {
    if (object == nullptr) {
        return;
    }
    if (seconds <= 0) {
        Destroy(object);
        return;
    }
    // A delay of 0.5 requested at game time 2.0 is due at 2.5 and is acted on in the destruction
    // block of the first frame that reaches it. Repeated requests each add an entry; the earliest
    // takes effect.
    delayed_.push_back({object->Id(), false, kind, Now(kind) + seconds});
}

void World::Destroy(Component* component, double seconds, TimeKind kind) {
    if (component == nullptr) {
        return;
    }
    if (seconds <= 0) {
        Destroy(component);
        return;
    }
    delayed_.push_back({component->Id(), true, kind, Now(kind) + seconds});
}

void World::ProcessDelayedDestroys() {
    if (delayed_.empty()) {
        return;
    }
    std::vector<DelayedDestroy> due;
    std::erase_if(delayed_, [&](const DelayedDestroy& d) {
        // With a due time of 1.0, a summed time of 0.9999995 already counts; without the margin
        // the object would live one frame longer.
        if (Now(d.kind) + 1e-6 >= d.due) { // within a microsecond: float deltas summed
            due.push_back(d);
            return true;
        }
        return false;
    });
    for (const DelayedDestroy& d : due) {
        // The object may have been destroyed by other means during the delay, in which case its id
        // no longer resolves.
        Object* o = handles_.Resolve(d.id);
        if (o == nullptr) {
            continue;
        }
        if (d.isComponent) {
            Destroy(static_cast<Component*>(o));
        } else {
            Destroy(static_cast<SceneObject*>(o));
        }
    }
}

// Visits a node's components first, then its children. Loops go by index and re-read the size,
// because OnDestroy may add components or children and reallocate the vectors.
void World::CallOnDestroy(SceneObject& o) {
    for (std::size_t i = 0; i < o.components_.size(); ++i) {
        Component* c = o.components_[i].get();
        // OnDestroy is paired with Awake: a component that never woke is only marked. Setting
        // destroyed_ first keeps a callback from enabling it again.
        if (c->awoken_ && !c->destroyed_) {
            c->destroyed_ = true;
            Guard(c, "OnDestroy", [c] { c->OnDestroy(); });
        }
        c->destroyed_ = true;
        ForgetPendingStart(c); // freed right after this pass
    }
    for (std::size_t i = 0; i < o.children_.size(); ++i) {
        CallOnDestroy(*o.children_[i]);
    }
}

// Systems are told once per destroyed subtree, with its top object. The range loop requires that
// systems_ is not changed from inside this call.
void World::NotifySystemsDestroyed(SceneObject& o) {
    for (const SystemEntry& s : systems_) {
        s.system->OnObjectDestroyed(o);
    }
}

void World::DestroyNow(SceneObject* o) {
    // Deactivate the subtree as seen by its components (OnDisable, routines dropped) without
    // changing the objects' own active flags, then OnDestroy, then free.
    std::vector<Component*> enabled;
    std::vector<Component*> disabled;
    // Passing false as the parent state turns off each active node below, whatever its own
    // setting.
    CollectActivationChanges(*o, false, enabled, disabled);
    for (Component* c : disabled) {
        if (c->routineCount_ > 0) {
            scheduler_.StopAllOf(static_cast<Behaviour*>(c));
        }
        if (c->inWorld_) {
            DisableComponent(c);
        }
    }
    CallOnDestroy(*o);
    NotifySystemsDestroyed(*o);
    // The node leaves its owner's list before it is freed, so destructors do not run while that
    // vector is being modified.
    std::unique_ptr<SceneObject> node = Detach(o);
    node.reset();
}

void World::DestroyComponentNow(Component* c) {
    if (c->routineCount_ > 0) {
        scheduler_.StopAllOf(static_cast<Behaviour*>(c));
    }
    if (c->inWorld_) {
        DisableComponent(c);
    }
    ForgetPendingStart(c);
    if (c->awoken_ && !c->destroyed_) {
        c->destroyed_ = true;
        Guard(c, "OnDestroy", [c] { c->OnDestroy(); });
    }
    c->destroyed_ = true;
    auto& list = c->object_->components_;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->get() == c) {
            // Moved out before the erase, so the component's destructor runs when the list is
            // already consistent again.
            std::unique_ptr<Component> dead = std::move(*it);
            list.erase(it);
            break;
        }
    }
}

void World::ProcessDestroyQueue() {
    // OnDestroy may request more destruction: repeat until nothing is queued.
    while (!destroyQueue_.empty() || !destroyComponentQueue_.empty()) {
        // Each round works on a swapped-out batch; requests made by OnDestroy go into the emptied
        // member queues and form the next round. Components precede objects, so one queued
        // together with its owner is still handled on its own.
        std::vector<ObjectId> components;
        components.swap(destroyComponentQueue_);
        for (ObjectId id : components) {
            if (auto* c = static_cast<Component*>(handles_.Resolve(id))) {
                DestroyComponentNow(c);
            }
        }
        std::vector<ObjectId> objects;
        objects.swap(destroyQueue_);
        for (ObjectId id : objects) {
            if (auto* o = static_cast<SceneObject*>(handles_.Resolve(id))) {
                DestroyNow(o);
            }
        }
    }
    // Freed components were nulled out of the pending starts as they went.
    std::erase(pendingStart_, nullptr);
}

// Used at teardown. Each list is drained from the back until empty, which also catches roots that
// an OnDestroy adds to that same list. Queued requests are then dropped, as their targets are
// gone.
void World::DestroyAllImmediately() {
    auto destroyList = [this](std::vector<std::unique_ptr<SceneObject>>& list) {
        while (!list.empty()) {
            SceneObject* o = list.back().get();
            MarkDestroyRequested(*o);
            DestroyNow(o);
        }
    };
    destroyList(current_->roots_);
    destroyList(persistent_->roots_);
    destroyList(detached_);
    destroyQueue_.clear();
    destroyComponentQueue_.clear();
    pendingStart_.clear();
    startBatch_.clear();
}

void World::MakePersistent(SceneObject* object) {
    if (object == nullptr) {
        return;
    }
    // Only roots can change scene here, so a child is first lifted to root level with its world
    // placement kept.
    if (object->parent_ != nullptr) {
        Reparent(object, nullptr, true);
    }
    if (object->scene_ == persistent_.get()) {
        return;
    }
    std::unique_ptr<SceneObject> node = Detach(object);
    if (!node) {
        return;
    }
    persistent_->roots_.push_back(std::move(node));
    SetSceneRecursive(*object, persistent_.get());
    object->persistent_ = true;
    // Matters for a detached object, which becomes active, and so wakes its components, only now
    // that it has a scene.
    UpdateHierarchyActivation(*object);
}

// Reuses the same Scene object. The old roots are marked now and freed in the destruction block,
// while objects created after this call join the same list unmarked and survive. Persistent
// objects are untouched.
void World::ChangeScene(std::string name) {
    for (const auto& root : current_->roots_) {
        Destroy(root.get());
    }
    current_->name_ = std::move(name);
}

// ----------------------------------------------------------------------------------------------
// Look-ups

void World::VisitObjects(bool includeInactive, const std::function<bool(SceneObject&)>& visit) const {
    std::function<bool(SceneObject&)> walk = [&](SceneObject& o) {
        // An object whose destruction was requested is gone for every query (its subtree goes with it).
        if (!o.Alive() || (!includeInactive && !o.activeInHierarchy_)) {
            // Returning true skips this subtree but continues with its siblings.
            return true;
        }
        if (!visit(o)) {
            return false;
        }
        for (std::size_t i = 0; i < o.children_.size(); ++i) {
            if (!walk(*o.children_[i])) {
                return false;
            }
        }
        return true;
    };
    for (const Scene* s : {current_.get(), persistent_.get()}) {
        for (std::size_t i = 0; i < s->roots_.size(); ++i) {
            if (!walk(*s->roots_[i])) {
                return;
            }
        }
    }
}

// With several matches the first in walk order wins; inactive objects are not considered, and null
// means no match.
SceneObject* World::FindObject(std::string_view name) const {
    SceneObject* found = nullptr;
    VisitObjects(false, [&](SceneObject& o) {
        if (o.Name() == name && o.Alive()) {
            found = &o;
            return false;
        }
        return true;
    });
    return found;
}

SceneObject* World::FindWithTag(std::string_view tag) const {
    SceneObject* found = nullptr;
    VisitObjects(false, [&](SceneObject& o) {
        if (o.Tag() == tag && o.Alive()) {
            found = &o;
            return false;
        }
        return true;
    });
    return found;
}

// ----------------------------------------------------------------------------------------------
// Systems and application events

void World::AddSystem(EngineSystem* system, int order) {
    RemoveSystem(system);
    auto it = std::upper_bound(systems_.begin(), systems_.end(), order,
                               [](int o, const SystemEntry& e) { return o < e.order; });
    systems_.insert(it, {order, system});
}

void World::RemoveSystem(EngineSystem* system) {
    std::erase_if(systems_, [system](const SystemEntry& e) { return e.system == system; });
}

// Reaches only components that are in the world on active objects, and guards each call
// separately.
template <class F>
void World::Broadcast(const char* what, F&& call) {
    VisitObjects(false, [&](SceneObject& o) {
        for (std::size_t i = 0; i < o.components_.size(); ++i) {
            Component* c = o.components_[i].get();
            if (c->inWorld_) {
                Guard(c, what, [&] { call(*c); });
            }
        }
        return true;
    });
}

void World::SendApplicationPause(bool paused) {
    for (std::size_t i = 0; i < systems_.size(); ++i) {
        systems_[i].system->ApplicationPause(paused);
    }
    Broadcast("OnApplicationPause", [paused](Component& c) { c.OnApplicationPause(paused); });
}

void World::SendApplicationFocus(bool focused) {
    Broadcast("OnApplicationFocus", [focused](Component& c) { c.OnApplicationFocus(focused); });
}

void World::RequestQuit() {
    if (quitRequested_) {
        return;
    }
    // Set before the broadcast, so a handler that requests quitting again returns at once and the
    // notifications go out a single time.
    quitRequested_ = true;
    Broadcast("OnApplicationQuit", [](Component& c) { c.OnApplicationQuit(); });
    onQuit_.SafeInvoke();
}

void World::SetFixedDeltaTime(float seconds) {
    clock_.SetFixedDeltaTime(seconds);
    // Copied back from the clock and not from the argument, so both hold the same step. A change
    // made during a fixed step applies to the remaining steps of that frame.
    time_.fixedDeltaTime = clock_.Settings().fixedDeltaTime;
}

// ----------------------------------------------------------------------------------------------
// The frame

void World::Frame() {
    double now = realClock_->Now();
    double elapsed = now - lastRealTime_;
    lastRealTime_ = now;
    auto frameStart = std::chrono::steady_clock::now();
    auto& sec = stats_.seconds;
    auto at = [&sec](FrameBlock b) -> double& { return sec[static_cast<std::size_t>(b)]; };

    FrameTiming timing = clock_.Advance(elapsed, time_.timeScale);
    time_.unscaledDeltaTime = timing.unscaledDeltaTime;
    time_.deltaTime = timing.deltaTime;
    time_.time += timing.deltaTime;
    time_.unscaledTime += timing.unscaledDeltaTime;
    time_.realtimeSinceStartup = now;
    time_.frameCount += 1;
    stats_.fixedSteps = timing.fixedSteps;

    { // 1. platform events, then the queued input becomes this frame's state
        BlockTimer t(at(FrameBlock::Events));
        for (std::size_t i = 0; i < systems_.size(); ++i) {
            systems_[i].system->PlatformEvents();
        }
        input_.BeginFrame();
    }
    { // 2. callbacks posted by other threads
        BlockTimer t(at(FrameBlock::Queue));
        queue_.Drain();
    }
    { // 3. fixed steps; Start runs before a component's first fixed step
        BlockTimer t(at(FrameBlock::Fixed));
        for (int step = 0; step < timing.fixedSteps; ++step) {
            time_.inFixedStep = true;
            // Advanced before the callbacks: with a step of 0.02, the first FixedUpdate sees a
            // fixedTime of 0.02.
            time_.fixedTime += time_.fixedDeltaTime;
            RunStartPass();
            RunList(fixedList_, kCallbackFixedUpdate, &Component::FixedUpdate);
            for (std::size_t i = 0; i < systems_.size(); ++i) {
                systems_[i].system->FixedStep(time_.fixedDeltaTime);
            }
            time_.inFixedStep = false;
        }
    }
    { // 4. per-frame callbacks
        BlockTimer t(at(FrameBlock::Update));
        // Needed again after the fixed block, which may have run zero steps or enabled new
        // components in its last one.
        RunStartPass();
        RunList(updateList_, kCallbackUpdate, &Component::Update);
    }
    { // 5. routines waiting on time, the next frame or a condition
        BlockTimer t(at(FrameBlock::Routines));
        scheduler_.RunFramePass();
    }
    { // 6. late callbacks; the back key is handled here
        BlockTimer t(at(FrameBlock::Late));
        RunList(lateList_, kCallbackLateUpdate, &Component::LateUpdate);
    }
    { // 7. UI layout, pointer events and motion
        BlockTimer t(at(FrameBlock::Ui));
        for (std::size_t i = 0; i < systems_.size(); ++i) {
            systems_[i].system->UiUpdate();
        }
    }
    { // 8. render
        BlockTimer t(at(FrameBlock::Render));
        for (std::size_t i = 0; i < systems_.size(); ++i) {
            systems_[i].system->Render();
        }
    }
    { // 9. end of frame: components, then routines waiting for it
        BlockTimer t(at(FrameBlock::EndOfFrame));
        RunList(endList_, kCallbackEndOfFrame, &Component::OnEndOfFrame);
        scheduler_.RunEndOfFramePass();
        for (std::size_t i = 0; i < systems_.size(); ++i) {
            systems_[i].system->EndOfFrame();
        }
    }
    { // 10. destruction
        BlockTimer t(at(FrameBlock::Destroy));
        // Expired delays are turned into ordinary requests first, so the queue below frees them in
        // this same frame.
        ProcessDelayedDestroys();
        ProcessDestroyQueue();
    }
    stats_.frameSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - frameStart).count();
}

void World::Frame(double realElapsed) {
    if (manualClock_ != nullptr) {
        manualClock_->Advance(realElapsed);
        Frame();
        return;
    }
    // The steady clock cannot be moved: pretend `realElapsed` passed for this frame only.
    lastRealTime_ = realClock_->Now() - realElapsed;
    Frame();
}

} // namespace eng
