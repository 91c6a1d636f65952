#include "framework/ui/base.h"

#include <gtest/gtest.h>

#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/testing/world_fixture.h"
#include "platform/ui/rect_transform.h"

namespace {

struct Caller : Torvik::Base {};

class BaseTest : public eng::testing::WorldTest {
protected:
    Caller* caller = World().CreateObject("Caller")->AddComponent<Caller>();
    int calls = 0;
    void Call(float seconds) {
        caller->DelayCall(seconds, [this] { ++calls; });
    }
};

TEST_F(BaseTest, DelayCallRunsAtOnceUpToAThousandthOfASecondAndLaterAbove) {
    struct Case {
        float seconds;
        bool immediate;
    };
    for (const Case c : {Case{-1, true}, Case{0, true}, Case{0.001f, true}, Case{0.002f, false}}) {
        calls = 0;
        Call(c.seconds);
        EXPECT_EQ(calls, c.immediate ? 1 : 0) << c.seconds;
        Step();
        EXPECT_EQ(calls, 1) << c.seconds;
    }
}

TEST_F(BaseTest, DelayCallWaitsGameTimeAndNeverFiresWhilePaused) {
    Call(0.5f);
    eng::Time::SetTimeScale(0);
    RunFor(2);
    EXPECT_EQ(calls, 0);
    eng::Time::SetTimeScale(1);
    RunFor(0.45);
    EXPECT_EQ(calls, 0);
    RunFor(0.1);
    EXPECT_EQ(calls, 1);
}

TEST_F(BaseTest, DelayCallIsDroppedByDeactivationButNotByDisabling) {
    Call(0.1f);
    caller->SetEnabled(false);
    RunFor(0.2);
    EXPECT_EQ(calls, 1) << "a disabled component keeps its waits";

    caller->SetEnabled(true);
    Call(0.1f);
    caller->SceneObject().SetActive(false);
    Step();
    caller->SceneObject().SetActive(true);
    RunFor(0.5);
    EXPECT_EQ(calls, 1) << "deactivation dropped the wait";

    Call(0.1f);
    World().Destroy(&caller->SceneObject());
    RunFor(0.5);
    EXPECT_EQ(calls, 1);
}

TEST_F(BaseTest, VisibilityIsTheObjectsOwnActiveFlagAndRectanglesMayBeAbsent) {
    EXPECT_TRUE(caller->Visible());
    EXPECT_EQ(caller->RectTransform(), nullptr);
    EXPECT_EQ(caller->ParentRectTransform(), nullptr);

    eng::SceneObject* parent = World().CreateObject("Parent");
    auto* parentRect = parent->AddComponent<eng::RectTransform>();
    caller->Transform().SetParent(&parent->Transform(), false);
    auto* ownRect = caller->SceneObject().AddComponent<eng::RectTransform>();
    EXPECT_EQ(caller->RectTransform(), ownRect);
    EXPECT_EQ(caller->ParentRectTransform(), parentRect);

    parent->SetActive(false);
    EXPECT_TRUE(caller->Visible()) << "its own flag, not the hierarchy's";
    caller->SetVisible(false);
    EXPECT_FALSE(caller->SceneObject().ActiveSelf());
}

TEST_F(BaseTest, DestroyScriptRemovesOnlyTheComponentAfterItsDelay) {
    const eng::Ref<Caller> ref(caller);
    const eng::Ref<eng::SceneObject> object(&caller->SceneObject());
    caller->DestroyScript(0.5f);
    RunFor(0.4);
    EXPECT_TRUE(ref);
    RunFor(0.2);
    EXPECT_FALSE(ref);
    EXPECT_TRUE(object);
}

} // namespace
