#include "platform/physics/physics_world_internal.h"

#include <algorithm>
#include <exception>
#include <string>

#include "platform/base/log.h"
#include "platform/core/scene_object.h"

namespace eng {

using detail::LayerBit;
using detail::QueryBox;
using detail::Touching;
using detail::VisitBox;

namespace {

// A contact point closer than this counts as touching for collision enter and exit (Bullet keeps
// points a little beyond contact; resting contacts hover around zero).
constexpr btScalar kTouchDistance = 0.01f;

std::uint64_t PairKey(const Collider* a, const Collider* b) {
    std::uint64_t x = a->Id().serial, y = b->Id().serial;
    if (x > y) {
        std::swap(x, y);
    }
    return (x << 32) | y;
}

// Runs a callback of a component, logging (not propagating) what it throws.
template <class F>
void Deliver(Component* c, const char* what, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        Log::Error(std::string(what) + " of " + c->TypeName() + " on '" + c->Name() + "' threw: " + e.what());
    } catch (...) {
        Log::Error(std::string(what) + " of " + c->TypeName() + " on '" + c->Name() + "' threw");
    }
}

} // namespace

bool PhysicsWorldImpl::PairAllowed(const Collider* t, const Collider* o) const {
    if (o == t || o->physics_ != &owner) {
        return false;
    }
    if (!settings.collisionMatrix.ShouldCollide(t->SceneObject().Layer(), o->SceneObject().Layer())) {
        return false;
    }
    const Rigidbody* bt = t->AttachedRigidbody();
    const Rigidbody* bo = o->AttachedRigidbody();
    if (bt != nullptr && bt == bo) {
        return false;
    }
    return bt != nullptr || bo != nullptr || o->IsTrigger();
}

Collider* PhysicsWorldImpl::Resolve(const btCollisionObject* object, int index) const {
    if (object == nullptr) {
        return nullptr;
    }
    if (object->getUserIndex() == kUserCollider) {
        return static_cast<Collider*>(object->getUserPointer());
    }
    if (object->getUserIndex() == kUserBody) {
        auto* b = static_cast<Rigidbody*>(object->getUserPointer());
        const auto& members = b->backend_->members;
        if (index >= 0 && index < static_cast<int>(members.size())) {
            return members[static_cast<std::size_t>(index)];
        }
        return members.size() == 1 ? members[0] : nullptr;
    }
    return nullptr;
}

void PhysicsWorldImpl::DetectTriggers(std::vector<Pair>& found) {
    bool treeReady = false;
    for (Collider* t : colliders) {
        ColliderBackend& tb = *t->backend_;
        if (!t->IsTrigger() || tb.object == nullptr) {
            continue;
        }
        if (!treeReady) {
            // The boxes after the step; the queries that follow it use the same tree.
            UpdateQueryTree();
            treeReady = true;
        }
        btCollisionObject* self = tb.object.get();
        const PlacedShape probe{self->getCollisionShape(), self->getWorldTransform()};
        const std::uint32_t row = settings.collisionMatrix.Row(t->SceneObject().Layer());
        btVector3 lo, hi;
        probe.shape->getAabb(probe.pose, lo, hi);
        auto accept = [&](const Collider* c) {
            // Two triggers find each other: keep the test of the lower serial only.
            if (c->IsTrigger() && c->Id().serial < t->Id().serial) {
                return false;
            }
            return PairAllowed(t, c);
        };
        auto report = [&](Collider* c) {
            Pair p;
            p.key = PairKey(t, c);
            const bool triggerFirst = t->Id().serial < c->Id().serial;
            p.a = triggerFirst ? t : c;
            p.b = triggerFirst ? c : t;
            found.push_back(std::move(p));
        };
        auto visit = [&](const btCollisionObject* o) {
            if (o == self) {
                return;
            }
            // Cheap layer filter before any shape test.
            const std::uint32_t layers = o->getUserIndex() == kUserBody
                                             ? Of(static_cast<const Rigidbody*>(o->getUserPointer())).memberLayers
                                             : LayerBit(Of(static_cast<const Collider*>(o->getUserPointer())).layer);
            if ((layers & row) == 0) {
                return;
            }
            Touching(dynamics, self, probe, *this, o, accept, report);
        };
        const QueryBox box(lo, hi);
        VisitBox(queryTree, box, visit);
        VisitBox(triggerTree, box, visit);
    }
    std::sort(found.begin(), found.end(), [](const Pair& x, const Pair& y) { return x.key < y.key; });
    found.erase(std::unique(found.begin(), found.end(), [](const Pair& x, const Pair& y) { return x.key == y.key; }),
                found.end());
}

void PhysicsWorldImpl::DetectContacts(std::vector<Pair>& found) {
    const int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        for (int j = 0; j < m->getNumContacts(); ++j) {
            const btManifoldPoint& pt = m->getContactPoint(j);
            if (pt.getDistance() > kTouchDistance) {
                continue;
            }
            Collider* a = Resolve(m->getBody0(), pt.m_index0);
            Collider* b = Resolve(m->getBody1(), pt.m_index1);
            if (a == nullptr || b == nullptr || a == b || a->IsTrigger() || b->IsTrigger()) {
                continue;
            }
            const bool swap = a->Id().serial > b->Id().serial;
            if (swap) {
                std::swap(a, b);
            }
            const std::uint64_t key = PairKey(a, b);
            // The points of one manifold nearly always belong to the pair of the point before.
            Pair* pair = !found.empty() && found.back().key == key ? &found.back() : nullptr;
            for (std::size_t k = 0; pair == nullptr && k < found.size(); ++k) {
                if (found[k].key == key) {
                    pair = &found[k];
                }
            }
            if (pair == nullptr) {
                found.push_back({});
                pair = &found.back();
                pair->key = key;
                pair->a = a;
                pair->b = b;
                auto velocityOf = [](const btCollisionObject* o) {
                    const btRigidBody* rb = btRigidBody::upcast(o);
                    return rb != nullptr ? FromBt(rb->getLinearVelocity()) : Vector3::Zero();
                };
                const Vector3 v0 = velocityOf(m->getBody0()), v1 = velocityOf(m->getBody1());
                pair->relativeVelocity = swap ? v1 - v0 : v0 - v1;
            }
            // Bullet's normal on B points from B towards A; seen from a it points from b towards a.
            const btVector3 normal = swap ? -pt.m_normalWorldOnB : pt.m_normalWorldOnB;
            pair->contacts.push_back({FromBt(pt.getPositionWorldOnB()), FromBt(normal), pt.getDistance()});
        }
    }
    std::sort(found.begin(), found.end(), [](const Pair& x, const Pair& y) { return x.key < y.key; });
}

void PhysicsWorldImpl::ForgetPairs(const Collider* c) {
    for (std::vector<Pair>* pairs : {&triggerPairs, &contactPairs}) {
        for (Pair& p : *pairs) {
            if (p.a.Id() == c->Id() || p.b.Id() == c->Id()) {
                p.forgotten = true;
            }
        }
    }
}

namespace {

enum class EventKind { TriggerEnter, TriggerStay, TriggerExit, CollisionEnter, CollisionExit };

const char* EventName(EventKind k) {
    switch (k) {
    case EventKind::TriggerEnter:
        return "OnTriggerEnter";
    case EventKind::TriggerStay:
        return "OnTriggerStay";
    case EventKind::TriggerExit:
        return "OnTriggerExit";
    case EventKind::CollisionEnter:
        return "OnCollisionEnter";
    case EventKind::CollisionExit:
        return "OnCollisionExit";
    }
    return "";
}

// The objects whose components hear about a collider: its own, and its body's when that is another.
void Targets(Collider* c, SceneObject* out[2]) {
    out[0] = &c->SceneObject();
    out[1] = nullptr;
    if (Rigidbody* b = c->AttachedRigidbody(); b != nullptr && &b->SceneObject() != out[0]) {
        out[1] = &b->SceneObject();
    }
}

} // namespace

void PhysicsWorldImpl::Dispatch(std::vector<Pair>& trig, std::vector<Pair>& cont) {
    struct Event {
        EventKind kind;
        const Pair* pair;
    };
    std::vector<Event> events;
    auto diff = [&events](const std::vector<Pair>& before, const std::vector<Pair>& now, EventKind enter,
                          EventKind exit, bool stay) {
        std::size_t i = 0, j = 0;
        std::vector<Event> enters, stays, exits;
        while (i < before.size() || j < now.size()) {
            if (i < before.size() && before[i].forgotten) {
                ++i;
                continue;
            }
            if (j == now.size() || (i < before.size() && before[i].key < now[j].key)) {
                exits.push_back({exit, &before[i++]});
            } else if (i == before.size() || now[j].key < before[i].key) {
                enters.push_back({enter, &now[j++]});
            } else {
                if (stay) {
                    stays.push_back({EventKind::TriggerStay, &now[j]});
                }
                ++i;
                ++j;
            }
        }
        events.insert(events.end(), enters.begin(), enters.end());
        events.insert(events.end(), stays.begin(), stays.end());
        events.insert(events.end(), exits.begin(), exits.end());
    };
    // Keep the previous sets alive while their exits are delivered. Callbacks that remove a
    // collider only mark pairs, so the events keep pointing at the right ones.
    std::vector<Pair> oldTrig = std::move(triggerPairs);
    std::vector<Pair> oldCont = std::move(contactPairs);
    triggerPairs = std::move(trig);
    contactPairs = std::move(cont);
    diff(oldTrig, triggerPairs, EventKind::TriggerEnter, EventKind::TriggerExit, true);
    diff(oldCont, contactPairs, EventKind::CollisionEnter, EventKind::CollisionExit, false);

    for (const Event& e : events) {
        Collider* a = e.pair->a.Get();
        Collider* b = e.pair->b.Get();
        // A callback earlier in this step may have removed either side: it then hears nothing more.
        if (a == nullptr || b == nullptr || a->physics_ != &owner || b->physics_ != &owner) {
            continue;
        }
        // A pair that stopped qualifying (its body was removed, a layer or trigger flag changed)
        // ends as silently as a removed collider.
        if (e.kind == EventKind::TriggerExit) {
            Collider* trigger = a->IsTrigger() ? a : b;
            if (!trigger->IsTrigger() || !PairAllowed(trigger, trigger == a ? b : a)) {
                continue;
            }
        }
        for (int side = 0; side < 2; ++side) {
            Collider* self = side == 0 ? a : b;
            Collider* other = side == 0 ? b : a;
            if (self->physics_ != &owner || other->physics_ != &owner) {
                break;
            }
            SceneObject* targets[2];
            Targets(self, targets);
            Collision collision;
            const bool isCollision = e.kind == EventKind::CollisionEnter || e.kind == EventKind::CollisionExit;
            if (isCollision) {
                collision.collider = other;
                collision.rigidbody = other->AttachedRigidbody();
                collision.thisCollider = self;
                collision.relativeVelocity = side == 0 ? e.pair->relativeVelocity : -e.pair->relativeVelocity;
                if (e.kind == EventKind::CollisionEnter) {
                    collision.contacts = e.pair->contacts;
                    if (side == 1) {
                        for (ContactPoint& p : collision.contacts) {
                            p.normal = -p.normal;
                        }
                    }
                }
            }
            for (SceneObject* target : targets) {
                if (target == nullptr || !target->ActiveInHierarchy()) {
                    continue;
                }
                // A snapshot: callbacks may add or remove components.
                std::vector<Ref<Component>> comps;
                comps.reserve(target->Components().size());
                for (const auto& c : target->Components()) {
                    comps.emplace_back(c.get());
                }
                for (const Ref<Component>& ref : comps) {
                    Component* c = ref.Get();
                    if (c == nullptr || !c->Alive() || other->physics_ != &owner) {
                        continue;
                    }
                    Deliver(c, EventName(e.kind), [&] {
                        switch (e.kind) {
                        case EventKind::TriggerEnter:
                            c->OnTriggerEnter(*other);
                            break;
                        case EventKind::TriggerStay:
                            c->OnTriggerStay(*other);
                            break;
                        case EventKind::TriggerExit:
                            c->OnTriggerExit(*other);
                            break;
                        case EventKind::CollisionEnter:
                            c->OnCollisionEnter(collision);
                            break;
                        case EventKind::CollisionExit:
                            c->OnCollisionExit(collision);
                            break;
                        }
                    });
                }
            }
        }
    }
    oldTrig.clear();
    oldCont.clear();
    spareTriggerPairs = std::move(oldTrig);
    spareContactPairs = std::move(oldCont);
}

} // namespace eng
