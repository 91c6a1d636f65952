#include "platform/animation/animation_clip.h"

#include <gtest/gtest.h>

#include "tests/platform/animation/animation_test_helpers.h"

namespace eng::testing {
namespace {

TEST(AnimatedProperty, ParsesTransformChannelsAndKeepsOtherNamesAsCustom) {
    struct Case {
        const char* name;
        AnimatedPropertyKind kind;
        int component;
    };
    const Case cases[] = {
        {"localPosition.x", AnimatedPropertyKind::Position, 0},
        {"localPosition.z", AnimatedPropertyKind::Position, 2},
        {"localEulerAngles.y", AnimatedPropertyKind::EulerAngles, 1},
        {"localRotation.w", AnimatedPropertyKind::Rotation, 3},
        {"localScale.y", AnimatedPropertyKind::Scale, 1},
        {"active", AnimatedPropertyKind::Active, 0},
        {"localScale.w", AnimatedPropertyKind::Custom, 0},
        {"localPosition.", AnimatedPropertyKind::Custom, 0},
        {"material.color.r", AnimatedPropertyKind::Custom, 0},
    };
    for (const Case& c : cases) {
        const AnimatedPropertyId id = ParseAnimatedProperty(c.name);
        EXPECT_EQ(id.kind, c.kind) << c.name;
        EXPECT_EQ(id.component, c.component) << c.name;
    }
    EXPECT_EQ(ParseAnimatedProperty("material.color.r").custom, "material.color.r");
}

TEST(AnimationClip, ReadsJsonAndTakesItsLengthFromTheLastKeyOrEvent) {
    auto clip = AnimationClip::FromJson(R"({"name":"Walk","wrapMode":2,
        "curves":[{"path":"Legs","property":"localEulerAngles.x","linear":true,
                   "curve":{"keys":[{"time":0,"value":-20},{"time":0.5,"value":20},{"time":0.75,"value":-20}]}}],
        "events":[{"time":1.25,"function":"Step","intParameter":3}]})");
    ASSERT_TRUE(clip.IsOk()) << clip.Message();
    EXPECT_EQ((*clip)->Name(), "Walk");
    EXPECT_EQ((*clip)->WrapMode(), WrapMode::Loop);
    EXPECT_FLOAT_EQ((*clip)->Length(), 1.25f);
    ASSERT_EQ((*clip)->Events().size(), 1u);
    EXPECT_EQ((*clip)->Events()[0].args.intParameter, 3);
    // Linear keys: halfway between -20 and 20 is 0.
    EXPECT_NEAR((*clip)->Curves()[0].curve.Evaluate(0.25f), 0.0f, 1e-4f);
}

TEST(AnimationClip, RefusesBadClips) {
    const char* cases[] = {
        R"({"wrapMode":3})",
        R"({"length":-1})",
        R"({"events":[{"time":0.5}]})",
        R"({"events":[{"time":-1,"function":"Kick"}]})",
        R"({"curves":[{"path":"Legs","curve":{"keys":[]}}]})",
        R"({"curves":"none"})",
    };
    for (const char* json : cases) {
        EXPECT_FALSE(AnimationClip::FromJson(json).IsOk()) << json;
    }
}

TEST(AnimationClip, WrapsTimeByMode) {
    auto clip = HoldClip("c", "", "localPosition.x", 0, 2.0f);
    struct Case {
        WrapMode wrap;
        double time;
        float expected;
    };
    const Case cases[] = {
        {WrapMode::Loop, 5.0, 1.0f}, {WrapMode::PingPong, 3.0, 1.0f},     {WrapMode::PingPong, 5.0, 1.0f},
        {WrapMode::Once, 5.0, 2.0f}, {WrapMode::ClampForever, 0.5, 0.5f}, {WrapMode::Loop, -1.0, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(clip->WrapTime(c.time, c.wrap), c.expected) << static_cast<int>(c.wrap) << " at " << c.time;
    }
}

TEST(AnimationClip, CollectsEventsOncePerPassOfTheTimeRange) {
    AnimationClipDesc d;
    d.name = "e";
    d.length = 1.0f;
    d.events = {{0.5f, "Kick"}, {0.0f, "Begin"}};
    auto clip = *AnimationClip::Create(d);
    struct Case {
        WrapMode wrap;
        double from, to;
        bool includeFrom;
        int expected;
    };
    const Case cases[] = {
        {WrapMode::Loop, 0.0, 2.5, false, 5},     // Kick x3 (0.5, 1.5, 2.5), Begin x2 (1.0, 2.0)
        {WrapMode::Loop, 0.0, 2.5, true, 6},      // plus the Begin at 0
        {WrapMode::Loop, 0.6, 1.4, false, 1},     // only the Begin at 1.0
        {WrapMode::Once, 0.0, 2.5, false, 1},     // one pass
        {WrapMode::PingPong, 0.0, 2.0, false, 3}, // Kick at 0.5 and 1.5, Begin at 2.0
        {WrapMode::Loop, 0.5, 0.5, false, 0},     // an empty range
    };
    for (const Case& c : cases) {
        std::vector<const AnimationEvent*> out;
        clip->CollectEvents(c.from, c.to, c.includeFrom, c.wrap, out);
        EXPECT_EQ(static_cast<int>(out.size()), c.expected)
            << static_cast<int>(c.wrap) << " (" << c.from << ", " << c.to << "]";
    }
}

} // namespace
} // namespace eng::testing
