// Transforms: world and local poses, reparenting, look-ups and zero-vector safety.

#include <cmath>

#include <gtest/gtest.h>

#include "platform/testing/world_fixture.h"

namespace eng {
namespace {

using testing::WorldTest;

void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

bool Finite(Quaternion q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

class TransformTest : public WorldTest {
protected:
    Transform& Make(const char* name, Transform* parent = nullptr) {
        return World().CreateObject(name, parent)->Transform();
    }
};

TEST_F(TransformTest, ChildWorldPoseComposesParentTranslationRotationAndScale) {
    Transform& parent = Make("parent");
    parent.SetLocalPosition({10, 0, 0});
    parent.SetLocalEulerAngles({0, 90, 0}); // faces +X
    parent.SetLocalScale({2, 2, 2});
    Transform& child = Make("child", &parent);
    child.SetLocalPosition({0, 0, 1}); // one unit forward of the parent
    ExpectNear(child.Position(), {12, 0, 0});
    ExpectNear(child.Forward(), {1, 0, 0});
    ExpectNear(child.LossyScale(), {2, 2, 2});
    ExpectNear(parent.InverseTransformPoint(child.Position()), {0, 0, 1});
    ExpectNear(parent.TransformDirection({0, 0, 1}), {1, 0, 0});
    ExpectNear(parent.TransformVector({0, 0, 1}), {2, 0, 0});

    // Moving the parent moves the child (cached world poses are invalidated).
    parent.SetPosition({0, 5, 0});
    ExpectNear(child.Position(), {2, 5, 0});
}

TEST_F(TransformTest, SettingAWorldPoseUnderARotatedParent) {
    Transform& parent = Make("parent");
    parent.SetLocalEulerAngles({0, 90, 0});
    parent.SetLocalPosition({1, 2, 3});
    Transform& child = Make("child", &parent);
    child.SetPosition({4, 5, 6});
    child.SetRotation(Quaternion::Euler(0, 45, 0));
    ExpectNear(child.Position(), {4, 5, 6});
    EXPECT_TRUE(Quaternion::ApproximatelyEqual(child.Rotation(), Quaternion::Euler(0, 45, 0)));
    ExpectNear(child.LocalEulerAngles(), {0, 315, 0}, 1e-2f);
}

TEST_F(TransformTest, ReparentingKeepsEitherTheWorldOrTheLocalPose) {
    Transform& a = Make("a");
    a.SetLocalPosition({5, 0, 0});
    a.SetLocalEulerAngles({0, 90, 0});
    Transform& b = Make("b");
    b.SetLocalPosition({0, 0, 3});

    ASSERT_TRUE(b.SetParent(&a, true));
    ExpectNear(b.Position(), {0, 0, 3});
    EXPECT_TRUE(Quaternion::ApproximatelyEqual(b.Rotation(), Quaternion::Identity()));

    Transform& c = Make("c");
    c.SetLocalPosition({0, 0, 1});
    ASSERT_TRUE(c.SetParent(&a, false));
    ExpectNear(c.LocalPosition(), {0, 0, 1});
    ExpectNear(c.Position(), {6, 0, 0});

    EXPECT_FALSE(a.SetParent(&c)) << "a transform cannot go under its own descendant";
    EXPECT_EQ(a.Parent(), nullptr);
    ASSERT_TRUE(c.SetParent(nullptr));
    ExpectNear(c.Position(), {6, 0, 0});
    EXPECT_EQ(a.ChildCount(), 1);
}

TEST_F(TransformTest, LookAtItsOwnPositionAndZeroDirectionsKeepTheRotation) {
    Transform& t = Make("t");
    t.SetLocalEulerAngles({10, 20, 0});
    Quaternion before = t.Rotation();
    t.LookAt(t.Position());
    t.SetForward(Vector3::Zero());
    EXPECT_TRUE(Finite(t.Rotation()));
    EXPECT_TRUE(Quaternion::ApproximatelyEqual(t.Rotation(), before));
    t.LookAt(t.Position() + Vector3{1, 0, 0});
    ExpectNear(t.Forward(), {1, 0, 0});
    EXPECT_EQ(Vector3::Zero().Normalized(), Vector3::Zero());
}

TEST_F(TransformTest, FindsChildrenByNameAndPath) {
    Transform& root = Make("root");
    Transform& panel = Make("Panel", &root);
    Transform& title = Make("Title", &panel);
    EXPECT_EQ(root.Find("Panel"), &panel);
    EXPECT_EQ(root.Find("Panel/Title"), &title);
    EXPECT_EQ(root.Find("Title"), nullptr) << "Find looks at direct children only";
    EXPECT_EQ(root.Find("Panel/Nope"), nullptr);
    EXPECT_EQ(root.SceneObject().FindChild("Title", true), &title.SceneObject());
    EXPECT_TRUE(title.IsChildOf(root));
    EXPECT_EQ(&title.Root(), &root);
}

TEST_F(TransformTest, SiblingOrderCanBeChanged) {
    Transform& root = Make("root");
    Make("a", &root);
    Make("b", &root);
    Transform& c = Make("c", &root);
    c.SetAsFirstSibling();
    EXPECT_EQ(root.GetChild(0).SceneObject().Name(), "c");
    EXPECT_EQ(c.GetSiblingIndex(), 0);
    c.SetAsLastSibling();
    EXPECT_EQ(root.GetChild(2).SceneObject().Name(), "c");
}

class Marker : public Component {};
class Special : public Marker {};

TEST_F(TransformTest, ComponentLookupsOnSelfChildrenAndParents) {
    SceneObject* root = World().CreateObject("root");
    SceneObject* mid = World().CreateObject("mid", &root->Transform());
    SceneObject* leaf = World().CreateObject("leaf", &mid->Transform());
    auto* rootMarker = root->AddComponent<Marker>();
    auto* leafSpecial = leaf->AddComponent<Special>();
    EXPECT_EQ(leaf->GetComponent<Marker>(), leafSpecial) << "derived types match";
    EXPECT_EQ(mid->GetComponentInParent<Marker>(), rootMarker);
    EXPECT_EQ(mid->GetComponentInChildren<Special>(), leafSpecial);
    mid->SetActive(false);
    EXPECT_EQ(root->GetComponentsInChildren<Marker>().size(), 1u) << "inactive subtrees are skipped";
    EXPECT_EQ(root->GetComponentsInChildren<Marker>(true).size(), 2u);
    EXPECT_EQ(World().FindObjectsOfType<Marker>().size(), 1u);
    EXPECT_EQ(World().FindObjectsOfType<Marker>(true).size(), 2u);
    EXPECT_EQ(World().FindObject("leaf"), nullptr) << "FindObject sees active objects only";
}

} // namespace
} // namespace eng
