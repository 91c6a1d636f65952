#pragma once
// A headless world with a physics world, helpers to build bodies and colliders, and a component that
// records the physics events it hears, with the step they arrived on.

#include <memory>
#include <string>
#include <vector>

#include "platform/physics/physics_world.h"
#include "platform/testing/world_fixture.h"

namespace eng::physics_test {

struct Event {
    std::string kind;  // "enter", "stay", "exit", "collisionEnter", "collisionExit"
    std::string self;  // object of the recording component
    std::string other; // object of the other collider
    int step;
};

struct EventLog {
    std::vector<Event> events;
    int step = 0;

    std::vector<int> Steps(const std::string& kind, const std::string& self, const std::string& other) const {
        std::vector<int> out;
        for (const Event& e : events) {
            if (e.kind == kind && e.self == self && e.other == other) {
                out.push_back(e.step);
            }
        }
        return out;
    }
    std::size_t Count(const std::string& kind) const {
        std::size_t n = 0;
        for (const Event& e : events) {
            n += e.kind == kind ? 1 : 0;
        }
        return n;
    }
};

class Recorder final : public Component {
public:
    explicit Recorder(EventLog* log) : log_(log) {}
    void OnTriggerEnter(Collider& c) override { Add("enter", c); }
    void OnTriggerStay(Collider& c) override { Add("stay", c); }
    void OnTriggerExit(Collider& c) override { Add("exit", c); }
    void OnCollisionEnter(const Collision& c) override { Add("collisionEnter", *c.collider); }
    void OnCollisionExit(const Collision& c) override { Add("collisionExit", *c.collider); }

private:
    void Add(const char* kind, Collider& other) { log_->events.push_back({kind, Name(), other.Name(), log_->step}); }
    EventLog* log_;
};

inline PhysicsSettings NoGravity() {
    PhysicsSettings s;
    s.gravity = Vector3::Zero();
    return s;
}

class PhysicsTest : public eng::testing::WorldTest {
protected:
    explicit PhysicsTest(PhysicsSettings settings = {}) : physics_(std::make_unique<PhysicsWorld>(World(), settings)) {}
    ~PhysicsTest() override { physics_.reset(); }

    PhysicsWorld& Physics() { return *physics_; }
    float FixedDt() { return World().Time().fixedDeltaTime; }

    // Runs `n` frames of exactly one fixed step each.
    void StepPhysics(int n = 1) {
        for (int i = 0; i < n; ++i) {
            ++log_.step;
            Step(1, static_cast<double>(FixedDt()));
        }
    }

    SceneObject* Make(const std::string& name, Vector3 position, Transform* parent = nullptr) {
        SceneObject* o = World().CreateObject(name, parent);
        o->Transform().SetPosition(position);
        return o;
    }
    SceneObject* Sphere(const std::string& name, Vector3 position, float radius = 0.5f, bool trigger = false) {
        SceneObject* o = Make(name, position);
        ColliderSettings common;
        common.isTrigger = trigger;
        o->AddComponent<SphereCollider>(SphereCollider::Settings{radius}, common);
        return o;
    }
    SceneObject* Box(const std::string& name, Vector3 position, Vector3 size, bool trigger = false) {
        SceneObject* o = Make(name, position);
        ColliderSettings common;
        common.isTrigger = trigger;
        o->AddComponent<BoxCollider>(BoxCollider::Settings{size}, common);
        return o;
    }
    Rigidbody* Body(SceneObject* o, float mass = 1.0f, bool kinematic = false) {
        Rigidbody::SettingsType s;
        s.mass = mass;
        s.isKinematic = kinematic;
        return o->AddComponent<Rigidbody>(s);
    }
    Recorder* Record(SceneObject* o) { return o->AddComponent<Recorder>(&log_); }

    EventLog log_;

private:
    std::unique_ptr<PhysicsWorld> physics_;
};

} // namespace eng::physics_test
