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
        return world().CreateObject(name, &parent->transform());
    }
};

TEST_F(SceneHelpers, SetActiveChildLeavesOnlyThatChildActive) {
    eng::SceneObject* box = world().CreateObject("Box");
    for (const char* n : {"a", "b", "c", "d"}) {
        Child(box, n);
    }
    TX::SetActiveChild(&box->transform(), 2);
    std::vector<bool> active;
    for (const auto& c : box->children()) {
        active.push_back(c->activeSelf());
    }
    EXPECT_EQ(active, (std::vector<bool>{false, false, true, false}));
    TX::SetActiveChild(&box->transform(), 9);
    EXPECT_FALSE(box->children()[2]->activeSelf());
    TX::SetChilderenActive(&box->transform(), true);
    EXPECT_TRUE(box->children()[0]->activeSelf() && box->children()[3]->activeSelf());
    EXPECT_EQ(TX::SetActiveChild(nullptr, 0), nullptr);
}

TEST_F(SceneHelpers, FindRecursivePrefersDirectChildrenThenSearchesInOrder) {
    eng::SceneObject* root = world().CreateObject("Root");
    eng::SceneObject* first = Child(root, "First");
    eng::SceneObject* deep = Child(first, "Target");
    eng::SceneObject* direct = Child(root, "Target");
    EXPECT_EQ(TX::FindRecursive(&root->transform(), "Target"), &direct->transform());

    direct->SetActive(false);
    EXPECT_EQ(TX::FindRecursive(&root->transform(), "Target", true), &deep->transform());
    EXPECT_EQ(TX::FindRecursive(&root->transform(), "Target", false), &direct->transform());
    EXPECT_EQ(TX::FindRecursive(&root->transform(), "Nobody"), nullptr);
}

TEST_F(SceneHelpers, FindsComponentsUpwardsIncludingInactiveNodesWhenAsked) {
    eng::SceneObject* top = world().CreateObject("Top");
    top->AddComponent<Marker>()->value = 1;
    eng::SceneObject* leaf = Child(Child(top, "Mid"), "Leaf");
    top->SetActive(false);
    EXPECT_EQ(TX::GetComponentInParent<Marker>(&leaf->transform(), false), nullptr);
    ASSERT_NE(TX::GetComponentInParent<Marker>(&leaf->transform(), true), nullptr);
    EXPECT_EQ(TX::GetComponentInParent<Marker>(&leaf->transform(), true)->value, 1);
}

TEST_F(SceneHelpers, GetChildLooksOnTheChildThenBelowIt) {
    eng::SceneObject* root = world().CreateObject("Root");
    Child(root, "Empty");
    eng::SceneObject* holder = Child(root, "Holder");
    Child(holder, "Deep")->AddComponent<Marker>()->value = 7;
    EXPECT_EQ(TX::GetChild<Marker>(&root->transform(), 0), nullptr);
    ASSERT_NE(TX::GetChild<Marker>(&root->transform(), 1), nullptr);
    EXPECT_EQ(TX::GetChild<Marker>(&root->transform(), 1)->value, 7);
    EXPECT_EQ(TX::GetChild<Marker>(&root->transform(), 5), nullptr);
}

TEST_F(SceneHelpers, WorldScaleMultipliesLocalScalesToTheRoot) {
    eng::SceneObject* a = world().CreateObject("A");
    a->transform().SetLocalScale({2, 3, 4});
    eng::SceneObject* b = Child(a, "B");
    b->transform().SetLocalScale({0.5f, 2, 1});
    const eng::Vector3 s = TX::GetWorldScale(&b->transform());
    EXPECT_FLOAT_EQ(s.x, 1);
    EXPECT_FLOAT_EQ(s.y, 6);
    EXPECT_FLOAT_EQ(s.z, 4);
}

TEST_F(SceneHelpers, CloneKeepsTheNameAndPlacesTheCopyUnderTheSourcesParent) {
    eng::SceneObject* parent = world().CreateObject("Parent");
    eng::SceneObject* source = Child(parent, "Source");
    source->transform().SetLocalPosition({1, 2, 3});
    Child(source, "Part");

    eng::SceneObject* copy = Torvik::SceneObjectEx::Clone(source, true, true);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, source);
    EXPECT_EQ(copy->name(), "Source");
    EXPECT_EQ(copy->parent(), parent);
    EXPECT_EQ(copy->transform().localPosition().y, 2);
    EXPECT_EQ(copy->children().size(), 1u);

    eng::SceneObject* root = Torvik::SceneObjectEx::Clone(source, false, true);
    EXPECT_EQ(root->parent(), nullptr);
    EXPECT_EQ(Torvik::SceneObjectEx::Clone(static_cast<eng::SceneObject*>(nullptr)), nullptr);
}

TEST_F(SceneHelpers, DestroyNowDetachesAndDeactivatesAtOnce) {
    eng::SceneObject* parent = world().CreateObject("Parent");
    eng::SceneObject* child = Child(parent, "Child");
    eng::Ref<eng::SceneObject> ref = child;
    Torvik::SceneObjectEx::DestroyNow(child);
    EXPECT_TRUE(parent->children().empty());
    EXPECT_FALSE(child->activeInHierarchy());
    Step();
    EXPECT_FALSE(ref);
}

} // namespace
