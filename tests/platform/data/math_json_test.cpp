#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/data/math_json.h"

namespace eng {
namespace {

struct Placement {
    Vector2 uv{0.25f, 0.5f};
    Vector3 spawn{1.0f, 2.0f, 3.0f};
    Vector4 tint{0.1f, 0.2f, 0.3f, 0.4f};
    Vector2Int cell{-4, 9};
    Vector3Int chunk{1, -2, 3};
    Quaternion rotation{0.0f, 0.70710677f, 0.0f, 0.70710677f};
    Color color{1.0f, 0.5f, 0.25f, 0.75f};
    Color32 packed{10, 20, 30, 40};
    Rect area{-1.0f, -2.0f, 30.0f, 40.0f};
    ENG_FIELDS(uv, spawn, tint, cell, chunk, rotation, color, packed, area)
};

TEST(MathJson, WritesTheDocumentedMemberNames) {
    EXPECT_EQ(ToJson(Placement{}),
              R"({"uv":{"x":0.25,"y":0.5},"spawn":{"x":1.0,"y":2.0,"z":3.0},)"
              R"("tint":{"x":0.1,"y":0.2,"z":0.3,"w":0.4},"cell":{"x":-4,"y":9},"chunk":{"x":1,"y":-2,"z":3},)"
              R"("rotation":{"x":0.0,"y":0.70710677,"z":0.0,"w":0.70710677},)"
              R"("color":{"r":1.0,"g":0.5,"b":0.25,"a":0.75},"packed":{"r":10,"g":20,"b":30,"a":40},)"
              R"("area":{"x":-1.0,"y":-2.0,"width":30.0,"height":40.0}})");
    EXPECT_EQ(ToJson(Keyframe{1.0f, 2.0f, 0.5f, -0.5f}),
              R"({"time":1.0,"value":2.0,"inTangent":0.5,"outTangent":-0.5})");
}

TEST(MathJson, RoundTripsEveryComponentExactly) {
    Placement p;
    p.spawn = {0.1f, -0.0f, 3.4028235e38f};
    p.rotation = {0.1f, 0.2f, 0.3f, 0.9273618f};
    p.packed = {255, 0, 128, 1};
    Placement back;
    back.spawn = {};
    ASSERT_TRUE(FromJson(ToJson(p), back).IsOk());
    EXPECT_EQ(ToJson(back), ToJson(p));
    EXPECT_EQ(back.spawn.x, 0.1f);
    EXPECT_EQ(back.rotation.w, 0.9273618f);
    EXPECT_EQ(back.packed.r, 255);
    EXPECT_EQ(back.area.height, 40.0f);
}

TEST(MathJson, KeepsDefaultsForMissingComponentsAndLocatesBadOnes) {
    Placement p;
    ReadContext context;
    const Result r = FromJson(R"({"rotation": {"x": 0.5}, "spawn": {"y": "up"}, "packed": {"r": 256},
                                  "cell": {"x": 1.5}, "area": [1, 2, 3, 4]})",
                              p, context);
    EXPECT_FALSE(r.IsOk());
    EXPECT_EQ(p.rotation.x, 0.5f);
    EXPECT_EQ(p.rotation.w, 0.70710677f);
    EXPECT_EQ(p.spawn.y, 2.0f);
    ASSERT_EQ(context.Errors().size(), 4u);
    EXPECT_EQ(context.Errors()[0].Text(), "spawn.y: expected a number, found a string");
    EXPECT_EQ(context.Errors()[1].Text(), "cell.x: expected an integer, found 1.5");
    EXPECT_EQ(context.Errors()[2].Text(), "packed.r: expected an integer in [0, 255], found 256");
    EXPECT_EQ(context.Errors()[3].Text(), "area: expected an object, found an array");
}

struct Effect {
    AnimationCurve size;
    Gradient fade;
    MinMaxValue lifetime;
    MinMaxColor startColor;
    ENG_FIELDS(size, fade, lifetime, startColor)
};

TEST(MathJson, RoundTripsCurvesGradientsAndMinMaxValues) {
    Effect e;
    e.size = AnimationCurve({Keyframe{0.0f, 1.0f, 0.0f, 2.0f}, Keyframe{1.0f, 3.0f, 2.0f, 0.0f}});
    e.size.preWrapMode = WrapMode::Loop;
    e.size.postWrapMode = WrapMode::PingPong;
    e.fade.colorKeys = {GradientColorKey{Color{1.0f, 0.0f, 0.0f, 1.0f}, 0.0f},
                        GradientColorKey{Color{0.0f, 0.0f, 1.0f, 1.0f}, 1.0f}};
    e.fade.alphaKeys = {GradientAlphaKey{1.0f, 0.0f}, GradientAlphaKey{0.0f, 0.8f}};
    e.fade.mode = GradientMode::Fixed;
    e.lifetime = MinMaxValue::FromTwoConstants(0.5f, 1.5f);
    e.startColor = MinMaxColor::FromGradient(e.fade);

    const std::string text = ToJson(e);
    EXPECT_NE(text.find(R"("size":{"keys":[{"time":0.0,"value":1.0,"inTangent":0.0,"outTangent":2.0},)"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(R"("preWrapMode":2,"postWrapMode":4})"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("alphaKeys":[{"alpha":1.0,"time":0.0},{"alpha":0.0,"time":0.8}],"mode":1)"),
              std::string::npos)
        << text;

    Effect back;
    const Result r = FromJson(text, back);
    ASSERT_TRUE(r.IsOk()) << r.Message();
    EXPECT_EQ(ToJson(back), text);
    EXPECT_EQ(back.size.postWrapMode, WrapMode::PingPong);
    EXPECT_EQ(back.lifetime.mode, MinMaxMode::TwoConstants);
    EXPECT_EQ(back.startColor.gradientMax.alphaKeys[1].time, 0.8f);
    EXPECT_EQ(back.size.Evaluate(0.5f), e.size.Evaluate(0.5f));
}

TEST(MathJson, SortsCurveKeysByTimeAfterReading) {
    AnimationCurve curve;
    ASSERT_TRUE(
        FromJson(R"({"keys": [{"time": 2, "value": 20}, {"time": 0, "value": 0}, {"time": 1, "value": 10}]})", curve)
            .IsOk());
    ASSERT_EQ(curve.keys.size(), 3u);
    EXPECT_EQ(curve.keys[0].time, 0.0f);
    EXPECT_EQ(curve.keys[1].value, 10.0f);
    EXPECT_EQ(curve.keys[2].value, 20.0f);
    EXPECT_EQ(curve.preWrapMode, WrapMode::ClampForever);
}

} // namespace
} // namespace eng
