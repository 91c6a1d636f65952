#include "platform/ui/canvas_group.h"

#include "tests/platform/ui/ui_test_fixture.h"

namespace eng::testing {
namespace {

class CanvasGroups : public UiTest {
protected:
    CanvasGroup* Group(SceneObject* o, float alpha, bool interactable, bool blocks, bool ignoreParents = false) {
        auto* g = o->AddComponent<CanvasGroup>();
        g->SetAlpha(alpha);
        g->SetInteractable(interactable);
        g->SetBlocksRaycasts(blocks);
        g->SetIgnoreParentGroups(ignoreParents);
        return g;
    }
};

TEST_F(CanvasGroups, EffectiveValuesCombineDownTheTree) {
    // outer (0.5) > middle (0.5, not interactable) > inner (ignores parents, 0.8, not blocking) > leaf
    //                                          \> sibling (no group)
    SceneObject* outer = World().CreateObject("outer");
    SceneObject* middle = World().CreateObject("middle", &outer->Transform());
    SceneObject* inner = World().CreateObject("inner", &middle->Transform());
    SceneObject* leaf = World().CreateObject("leaf", &inner->Transform());
    SceneObject* sibling = World().CreateObject("sibling", &middle->Transform());
    SceneObject* loose = World().CreateObject("loose");
    Group(outer, 0.5f, true, true);
    Group(middle, 0.5f, false, true);
    Group(inner, 0.8f, true, false, true);

    struct Case {
        SceneObject* object;
        float alpha;
        bool interactable;
        bool blocks;
    };
    const Case cases[] = {
        {outer, 0.5f, true, true},  {middle, 0.25f, false, true}, {sibling, 0.25f, false, true},
        {inner, 0.8f, true, false}, {leaf, 0.8f, true, false},    {loose, 1, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object->Name());
        EXPECT_NEAR(CanvasGroup::EffectiveAlpha(*c.object), c.alpha, 1e-5f);
        EXPECT_EQ(CanvasGroup::IsInteractable(*c.object), c.interactable);
        EXPECT_EQ(CanvasGroup::BlocksRaycasts(*c.object), c.blocks);
    }
}

TEST_F(CanvasGroups, DisabledGroupsDoNotCount) {
    SceneObject* panel = World().CreateObject("panel");
    SceneObject* child = World().CreateObject("child", &panel->Transform());
    CanvasGroup* g = Group(panel, 0.1f, false, false);
    g->SetEnabled(false);
    EXPECT_FLOAT_EQ(CanvasGroup::EffectiveAlpha(*child), 1);
    EXPECT_TRUE(CanvasGroup::IsInteractable(*child));
    EXPECT_TRUE(CanvasGroup::BlocksRaycasts(*child));
}

TEST_F(CanvasGroups, AlphaReachesTheDrawColour) {
    Canvas* canvas = MakeCanvas();
    Group(&canvas->SceneObject(), 0.5f, true, true);
    Image* image = MakeBox("image", canvas, {0, 0, 10, 10});
    image->SetColor({1, 0, 0, 0.8f});
    EXPECT_NEAR(image->DrawColor().a, 0.4f, 1e-5f);
    EXPECT_FLOAT_EQ(image->DrawColor().r, 1);
}

} // namespace
} // namespace eng::testing
