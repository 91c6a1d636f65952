#include <gtest/gtest.h>

#include "platform/physics/physics_components.h"
#include "platform/resources/template.h"
#include "tests/platform/physics/physics_test_support.h"

namespace eng::physics_test {
namespace {

class PhysicsTemplates : public PhysicsTest {
protected:
    PhysicsTemplates() { physics::Register(ComponentRegistry::Global()); }
};

TEST_F(PhysicsTemplates, TemplatesSetTheAuthoredFieldsOfBodiesAndColliders) {
    auto t = Template::Parse(R"({
      "root": { "name": "bullet", "transform": { "position": [0, 0, 0] },
        "components": [
          { "type": "Rigidbody", "fields": { "mass": 2.5, "useGravity": false, "isKinematic": true, "constraints": 112 } },
          { "type": "SphereCollider", "fields": { "radius": 0.25, "isTrigger": true, "center": { "x": 0, "y": 1, "z": 0 },
                                                  "material": { "friction": 0.1, "bounciness": 0.9 } } },
          { "type": "CapsuleCollider", "fields": { "radius": 0.3, "height": 1.5, "direction": 2 } }
        ] } })",
                             TemplateSource{"Bullets/Test"});
    ASSERT_TRUE(t) << t.Message();
    SceneObject* bullet = Instantiate(**t);
    ASSERT_NE(bullet, nullptr);
    const Rigidbody* body = bullet->GetComponent<Rigidbody>();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->Mass(), 2.5f);
    EXPECT_FALSE(body->UseGravity());
    EXPECT_TRUE(body->IsKinematic());
    EXPECT_EQ(body->Constraints(), static_cast<std::uint32_t>(kFreezeRotation));
    const auto* sphere = bullet->GetComponent<SphereCollider>();
    ASSERT_NE(sphere, nullptr);
    EXPECT_EQ(sphere->Radius(), 0.25f);
    EXPECT_TRUE(sphere->IsTrigger());
    EXPECT_EQ(sphere->Center(), (Vector3{0, 1, 0}));
    EXPECT_EQ(sphere->Material(), (PhysicsMaterial{0.1f, 0.9f}));
    const auto* capsule = bullet->GetComponent<CapsuleCollider>();
    ASSERT_NE(capsule, nullptr);
    EXPECT_EQ(capsule->Direction(), 2);
    // Live in the physics world as soon as the clone is attached.
    EXPECT_TRUE(sphere->Registered());
    EXPECT_EQ(sphere->AttachedRigidbody(), body);
    RaycastHit hit;
    ASSERT_TRUE(Physics().Raycast(Ray({0, 1, 5}, Vector3::Back()), hit));
    EXPECT_EQ(hit.collider, sphere);
}

} // namespace
} // namespace eng::physics_test
