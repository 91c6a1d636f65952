// The shipped enemy templates as the kinds drive them: the Animator's int "state" selects a clip
// built from the model's own parts, the strike and shot frames reach the relay, and the muzzle lies
// outside the body's capsule.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/modules.h"
#include "framework/helpers/transform_ex.h"
#include "game/enemies/enemy_animation_event_controller.h"
#include "platform/animation/animator.h"
#include "platform/physics/collider.h"
#include "platform/resources/component_registry.h"
#include "platform/resources/resources.h"
#include "platform/testing/world_fixture.h"

namespace Orra {
namespace {

// A node below `root` by a clip path ("a/b"); null when a name is missing.
eng::SceneObject* ByPath(eng::SceneObject& root, const std::string& path) {
    // Walks one name per pass. For "a/b" the first pass finds the slash at 1, takes "a" and moves
    // `from` to 2; the second finds no slash, takes "b" and stops. A name that is not found makes
    // `node` null, which ends the loop and is returned.
    eng::SceneObject* node = &root;
    std::size_t from = 0;
    while (node != nullptr && from <= path.size()) {
        const std::size_t slash = path.find('/', from);
        const std::string name = path.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
        node = node->FindChild(name);
        // Without this break, npos + 1 would wrap to 0 and the walk would start again at the first
        // name.
        if (slash == std::string::npos) {
            break;
        }
        from = slash + 1;
    }
    return node;
}

bool FinitePose(const eng::SceneObject& o) {
    const eng::Vector3 p = o.Transform().LocalPosition();
    const eng::Vector3 s = o.Transform().LocalScale();
    const eng::Quaternion q = o.Transform().LocalRotation();
    // isfinite is false for NaN and for both infinities, so one bad number among the ten fails the
    // pose.
    for (float v : {p.x, p.y, p.z, s.x, s.y, s.z, q.x, q.y, q.z, q.w}) {
        if (!std::isfinite(v)) {
            return false;
        }
    }
    return true;
}

class EnemyContent : public eng::testing::WorldTest {
protected:
    void SetUp() override {
        orra::app::RegisterModules(eng::ComponentRegistry::Global());
        // A fatal failure in SetUp makes gtest skip the test body, so nothing is spawned when the
        // resources could not be configured.
        ASSERT_TRUE(eng::Resources::Configure());
    }
};

TEST_F(EnemyContent, EachStateValuePlaysItsClipAndOnlyTheStrikeAndTheAimCallTheRelay) {
    struct Kind {
        const char* path;
        std::vector<int> states; // the AnimationState values the kind sends
        int kickState;           // the state whose clip kicks, -1: none
        int shotState;           // the state whose clip shoots, -1: none
    };
    // No states list holds -1, so comparing a sent value with it is false throughout, and a kind
    // marked that way is expected to give no such signal.
    const std::vector<Kind> kinds = {
        {"Enemies/1_Melee", {0, 1, 2, 3}, 3, -1},
        {"Enemies/2_Ranged", {0, 1, 2, 4}, -1, 4},
        {"BossFights/1_Boss", {0, 1, 2, 4, 5}, -1, 4},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.path);
        auto spawned = eng::Resources::TryInstantiate(kind.path);
        ASSERT_TRUE(spawned.IsOk()) << spawned.Message();
        eng::SceneObject& root = **spawned;
        auto* animator = root.GetComponent<eng::Animator>();
        auto* relay = root.GetComponent<EnemyAnimationEventController>();
        ASSERT_NE(animator, nullptr);
        ASSERT_NE(relay, nullptr) << "on the animated object, where clip events arrive";
        ASSERT_NE(animator->Controller(), nullptr);
        ASSERT_TRUE(animator->HasParameter("state"));
        for (const eng::AnimatorController::State& state : animator->Controller()->States()) {
            // Fatal, because the next loop reads through the clip. The path check inside that loop
            // is not, so one run lists every curve that points at no node.
            ASSERT_NE(state.clip, nullptr) << state.name;
            for (const eng::AnimationClip::Curve& curve : state.clip->Curves()) {
                EXPECT_NE(ByPath(root, curve.path), nullptr) << state.name << " moves a missing " << curve.path;
            }
        }
        int kicks = 0;
        int shots = 0;
        // The callbacks hold references to the two counters, which are declared first and so
        // outlive both subscriptions.
        eng::Subscription kicked = relay->OnKicked.Subscribe([&] { ++kicks; });
        eng::Subscription shot = relay->OnWeaponShoot.Subscribe([&] { ++shots; });
        Step();
        std::vector<std::string> seen;
        for (int value : kind.states) {
            SCOPED_TRACE(value);
            // Cleared before the new value is sent, so the signals counted under the previous
            // value do not carry over.
            kicks = shots = 0;
            animator->SetInteger("state", value);
            RunFor(2);
            EXPECT_TRUE(std::find(seen.begin(), seen.end(), animator->CurrentStateName()) == seen.end())
                << "each value has a state of its own, not " << animator->CurrentStateName();
            seen.push_back(animator->CurrentStateName());
            // Comparing two truth values tests both directions: the melee kind must kick in state
            // 3 and must not in 0, 1 and 2.
            EXPECT_EQ(kicks > 0, value == kind.kickState) << kicks << " kicks";
            EXPECT_EQ(shots >= 2, value == kind.shotState) << shots << " shots: one on every pass of the aim";
            // The comparison above lets a single shot pass in the other states, since 1 >= 2 is
            // false there as expected. This check demands exactly none.
            if (value != kind.shotState) {
                EXPECT_EQ(shots, 0);
            }
        }
        World().VisitObjects(true, [](eng::SceneObject& o) {
            EXPECT_TRUE(FinitePose(o)) << o.Name();
            return true;
        });
        World().Destroy(&root);
        Step();
    }
}

TEST_F(EnemyContent, TheMuzzleLiesOutsideTheShootersCapsule) {
    for (const char* path : {"Enemies/2_Ranged", "BossFights/1_Boss"}) {
        SCOPED_TRACE(path);
        auto spawned = eng::Resources::TryInstantiate(path);
        ASSERT_TRUE(spawned.IsOk()) << spawned.Message();
        eng::SceneObject& root = **spawned;
        eng::Transform* muzzle = Torvik::TransformEx::FindRecursive(&root.Transform(), "BulletPoint");
        auto* capsule = root.GetComponent<eng::CapsuleCollider>();
        ASSERT_NE(muzzle, nullptr);
        ASSERT_NE(capsule, nullptr);
        // The offset is measured from the root's position, through which the axis is taken to run.
        // A turn of the root about the vertical does not change the length of (x, z), so its
        // heading does not matter. With a radius of 0.5, the muzzle would have to be more than 0.6
        // away.
        const eng::Vector3 at = muzzle->Position() - root.Transform().Position();
        // An upright capsule: outside means farther from its axis than its radius, with room for the
        // bullet's own radius (under 0.1 m).
        EXPECT_GT(std::hypot(at.x, at.z), capsule->Radius() + 0.1f);
        World().Destroy(&root);
        Step();
    }
}

} // namespace
} // namespace Orra
