#include <gtest/gtest.h>

#include "framework/helpers/scene_object_ex.h"
#include "framework/helpers/transform_ex.h"
#include "platform/core/world.h"
#include "platform/testing/world_fixture.h"

namespace {

namespace TX = Torvik::TransformEx;

struct Marker : eng::Component {
    int value = 0;
};

class SceneHelpers : public eng::testing::WorldTest {
protected:
    eng::SceneObject* Child(eng::SceneObject* parent, const char* name) {
        return World().CreateObject(name, &parent->Transform());
    }
};

TEST_F(SceneHelpers, SetActiveChildLeavesOnlyThatChildActive) {
    eng::SceneObject* box = World().CreateObject("Box");
    for (const char* n : {"a", "b", "c", "d"}) {
        Child(box, n);
    }
    TX::SetActiveChild(&box->Transform(), 2);
    std::vector<bool> active;
    for (const auto& c : box->Children()) {
        active.push_back(c->ActiveSelf());
    }
    EXPECT_EQ(active, (std::vector<bool>{false, false, true, false}));
    TX::SetActiveChild(&box->Transform(), 9);
    EXPECT_FALSE(box->Children()[2]->ActiveSelf());
    TX::SetChilderenActive(&box->Transform(), true);
    EXPECT_TRUE(box->Children()[0]->ActiveSelf() && box->Children()[3]->ActiveSelf());
    EXPECT_EQ(TX::SetActiveChild(nullptr, 0), nullptr);
}

TEST_F(SceneHelpers, FindRecursivePrefersDirectChildrenThenSearchesInOrder) {
    eng::SceneObject* root = World().CreateObject("Root");
    eng::SceneObject* first = Child(root, "First");
    eng::SceneObject* deep = Child(first, "Target");
    eng::SceneObject* direct = Child(root, "Target");
    EXPECT_EQ(TX::FindRecursive(&root->Transform(), "Target"), &direct->Transform());

    direct->SetActive(false);
    EXPECT_EQ(TX::FindRecursive(&root->Transform(), "Target", true), &deep->Transform());
    EXPECT_EQ(TX::FindRecursive(&root->Transform(), "Target", false), &direct->Transform());
    EXPECT_EQ(TX::FindRecursive(&root->Transform(), "Nobody"), nullptr);
}

TEST_F(SceneHelpers, FindsComponentsUpwardsIncludingInactiveNodesWhenAsked) {
    eng::SceneObject* top = World().CreateObject("Top");
    top->AddComponent<Marker>()->value = 1;
    eng::SceneObject* leaf = Child(Child(top, "Mid"), "Leaf");
    top->SetActive(false);
    EXPECT_EQ(TX::GetComponentInParent<Marker>(&leaf->Transform(), false), nullptr);
    ASSERT_NE(TX::GetComponentInParent<Marker>(&leaf->Transform(), true), nullptr);
    EXPECT_EQ(TX::GetComponentInParent<Marker>(&leaf->Transform(), true)->value, 1);
}

TEST_F(SceneHelpers, GetChildLooksOnTheChildThenBelowIt) {
    eng::SceneObject* root = World().CreateObject("Root");
    Child(root, "Empty");
    eng::SceneObject* holder = Child(root, "Holder");
    Child(holder, "Deep")->AddComponent<Marker>()->value = 7;
    EXPECT_EQ(TX::GetChild<Marker>(&root->Transform(), 0), nullptr);
    ASSERT_NE(TX::GetChild<Marker>(&root->Transform(), 1), nullptr);
    EXPECT_EQ(TX::GetChild<Marker>(&root->Transform(), 1)->value, 7);
    EXPECT_EQ(TX::GetChild<Marker>(&root->Transform(), 5), nullptr);
}

TEST_F(SceneHelpers, WorldScaleMultipliesLocalScalesToTheRoot) {
    eng::SceneObject* a = World().CreateObject("A");
    a->Transform().SetLocalScale({2, 3, 4});
    eng::SceneObject* b = Child(a, "B");
    b->Transform().SetLocalScale({0.5f, 2, 1});
    const eng::Vector3 s = TX::GetWorldScale(&b->Transform());
    EXPECT_FLOAT_EQ(s.x, 1);
    EXPECT_FLOAT_EQ(s.y, 6);
    EXPECT_FLOAT_EQ(s.z, 4);
}

TEST_F(SceneHelpers, CloneKeepsTheNameAndPlacesTheCopyUnderTheSourcesParent) {
    eng::SceneObject* parent = World().CreateObject("Parent");
    eng::SceneObject* source = Child(parent, "Source");
    source->Transform().SetLocalPosition({1, 2, 3});
    Child(source, "Part");

    eng::SceneObject* copy = Torvik::SceneObjectEx::Clone(source, true, true);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, source);
    EXPECT_EQ(copy->Name(), "Source");
    EXPECT_EQ(copy->Parent(), parent);
    EXPECT_EQ(copy->Transform().LocalPosition().y, 2);
    EXPECT_EQ(copy->Children().size(), 1u);

    eng::SceneObject* root = Torvik::SceneObjectEx::Clone(source, false, true);
    EXPECT_EQ(root->Parent(), nullptr);
    EXPECT_EQ(Torvik::SceneObjectEx::Clone(static_cast<eng::SceneObject*>(nullptr)), nullptr);
}

TEST_F(SceneHelpers, DestroyNowDetachesAndDeactivatesAtOnce) {
    eng::SceneObject* parent = World().CreateObject("Parent");
    eng::SceneObject* child = Child(parent, "Child");
    eng::Ref<eng::SceneObject> ref = child;
    Torvik::SceneObjectEx::DestroyNow(child);
    EXPECT_TRUE(parent->Children().empty());
    EXPECT_FALSE(child->ActiveInHierarchy());
    Step();
    EXPECT_FALSE(ref);
}

} // namespace
