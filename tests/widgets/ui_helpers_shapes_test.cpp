/*
 * Checks a cubic curve, a line drawn along it, a progress bar and a camera projection against
 * values worked out by hand or by the same formula. The line test feeds the curve function's
 * points back as its expectation, so the curve itself is pinned down separately first. The bar and
 * camera tests set inputs, trigger the component, and read the result from the RectTransform or
 * the projection matrix.
 */
#include "widgets/ui_helpers_shapes.h"

#include <cmath>

#include <gtest/gtest.h>

#include "platform/core/input.h"
#include "platform/render/camera.h"
#include "platform/render/line_renderer.h"
#include "platform/testing/world_fixture.h"
#include "platform/ui/rect_transform.h"

namespace {

using Torvik::Bezier;
using Torvik::BezierLine;
using Torvik::FitToWidthProjection;
using Torvik::UIProgressBar;

void ExpectNear(eng::Vector3 got, eng::Vector3 want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-4f) << what;
}

TEST(Bezier, RunsFromStartToEndPulledByTheDirections) {
    // The directions are offsets from their own end points, so d3 gives the control point (4, 3).
    // At t = 0.5 the weights are 1/8, 3/8, 3/8 and 1/8: x is 4 × 3/8 + 4 × 1/8 = 2, and y is 3 ×
    // 6/8 = 2.25.
    const eng::Vector3 p0{0, 0, 0}, d0{0, 3, 0}, p3{4, 0, 0}, d3{0, 3, 0};
    ExpectNear(Bezier::GetPoint(p0, d0, p3, d3, 0), p0, "t = 0");
    ExpectNear(Bezier::GetPoint(p0, d0, p3, d3, 1), p3, "t = 1");
    // Control points (0, 3) and (4, 3): the middle is at 3/4 of their height.
    ExpectNear(Bezier::GetPoint(p0, d0, p3, d3, 0.5f), {2, 2.25f, 0}, "t = 0.5");
}

class ShapesTest : public eng::testing::WorldTest {};

TEST_F(ShapesTest, BezierLineRewritesEveryPositionOnEachChange) {
    struct Case {
        int count;
    };
    for (const Case c : {Case{0}, Case{1}, Case{2}, Case{5}}) {
        eng::SceneObject* o = World().CreateObject("Line");
        auto* line = o->AddComponent<eng::LineRenderer>();
        line->SetPositionCount(c.count);
        auto* bezier = o->AddComponent<BezierLine>();
        // The start point is left at its default, which the expectation below takes to be the
        // origin. No frame is run after the setters, so they must update the line themselves.
        bezier->SetStartDirection({0, 3, 0});
        bezier->SetEndDirection({0, 3, 0});
        bezier->SetEndPoint({4, 0, 0});
        ASSERT_EQ(line->PositionCount(), c.count);
        for (int i = 0; i < c.count; ++i) {
            // With one position the divisor count - 1 is zero and 0 / 0 would be NaN, so that
            // position is expected at the start. Five positions give t = 0, 0.25, 0.5, 0.75 and 1.
            const float t = c.count > 1 ? static_cast<float>(i) / static_cast<float>(c.count - 1) : 0.0f;
            const eng::Vector3 p = line->GetPosition(i);
            EXPECT_FALSE(std::isnan(p.x) || std::isnan(p.y)) << c.count;
            ExpectNear(p, Bezier::GetPoint({0, 0, 0}, {0, 3, 0}, {4, 0, 0}, {0, 3, 0}, t), "position");
        }
        if (c.count > 1) {
            ExpectNear(line->GetPosition(c.count - 1), {4, 0, 0}, "the last position is the end point");
        }
    }
}

// An anchor 400 wide with a bar inside; the bar shows from 10 units up and leaves a margin of 20.
class ProgressBarTest : public eng::testing::WorldTest {
protected:
    ProgressBarTest() {
        eng::SceneObject* root = World().CreateObject("Bar");
        auto* anchor = root->AddComponent<eng::RectTransform>();
        anchor->SetSizeDelta({400, 40});
        eng::SceneObject* fill = World().CreateObject("Fill", &root->Transform());
        bar = fill->AddComponent<eng::RectTransform>();
        // Both anchors share one point, so the bar does not stretch with its parent and its width
        // is free to follow the value.
        bar->SetAnchors({0, 0.5f}, {0, 0.5f});
        progress = root->AddComponent<UIProgressBar>();
        progress->anchor = anchor;
        progress->bar = bar;
        progress->barBound = {10, 20};
        Step();
    }
    eng::RectTransform* bar = nullptr;
    UIProgressBar* progress = nullptr;
};

TEST_F(ProgressBarTest, WidthFollowsTheValueClampedAndSliversAreHidden) {
    struct Case {
        float value;
        float stored;
        bool shown;
        float width;
    };
    // The full width is 400 - 20 = 380, so 0.5 gives 190 and 0.03 gives 11.4. A value of 0.02 is
    // stored as it is, but its 7.6 is under the minimum of 10 and the bar is hidden. NaN needs its
    // own row because it passes through ordinary comparisons, and it must be stored as 0.
    const Case cases[] = {
        {0, 0, false, 0},
        {1.5f, 1, true, 380},
        {0.5f, 0.5f, true, 190},
        {-2, 0, false, 0},
        {0.02f, 0.02f, false, 0}, // 7.6 wide: under the least visible width
        {0.03f, 0.03f, true, 11.4f},
        {NAN, 0, false, 0},
    };
    for (const Case& c : cases) {
        progress->SetValue(c.value);
        EXPECT_FLOAT_EQ(progress->Value(), c.stored) << c.value;
        EXPECT_EQ(bar->SceneObject().ActiveSelf(), c.shown) << c.value;
        // The zero widths in the hidden rows are placeholders, so the width is compared only for a
        // visible bar.
        if (c.shown) {
            EXPECT_NEAR(bar->Rect().width, c.width, 1e-3f) << c.value;
        }
    }
}

TEST_F(ShapesTest, FitToWidthSetsTheTwoDiagonalElementsFromTheTangentOfTheWholeAngle) {
    eng::Input::SetScreenSize({1080, 1920});
    eng::SceneObject* o = World().CreateObject("Camera");
    auto* camera = o->AddComponent<eng::Camera>();
    camera->fieldOfView = 30;
    // Taken before the component is added, so the untouched elements can be compared with it
    // later.
    const eng::Matrix4x4 own = camera->ProjectionMatrix();
    o->AddComponent<FitToWidthProjection>();
    camera->OnPreRender().Invoke(*camera);

    // For 30 degrees the tangent is about 0.577, which makes the first element about 1.732 and the
    // second, with an aspect of 0.5625, about 0.974.
    const float a = std::tan(30 * 0.017453292f);
    const float aspect = 1080.0f / 1920.0f;
    const eng::Matrix4x4 m = camera->ProjectionMatrix();
    EXPECT_NEAR(m(0, 0), 1 / a, 1e-5f) << "tan(fov), not tan(fov / 2)";
    EXPECT_NEAR(m(1, 1), aspect / a, 1e-5f);
    for (int i = 0; i < 16; ++i) {
        // Indices 0 and 5 are the first two diagonal elements of a 4 x 4 matrix, in either storage
        // order.
        if (i != 0 && i != 5) {
            EXPECT_EQ(m.m[i], own.m[i]) << "element " << i << " is the camera's own";
        }
    }
    EXPECT_EQ(camera->transparencySortMode, eng::TransparencySortMode::Orthographic);

    // A repeat does not compound, and an angle whose tangent breaks leaves the camera's own.
    camera->OnPreRender().Invoke(*camera);
    EXPECT_NEAR(camera->ProjectionMatrix()(0, 0), 1 / a, 1e-5f);
    camera->fieldOfView = 90;
    camera->OnPreRender().Invoke(*camera);
    // The angle changes after the hook has run, yet the matrix for 90 degrees is still expected:
    // the camera keeps the matrix the hook left and does not follow the new angle.
    camera->fieldOfView = 60;
    const eng::Matrix4x4 base = eng::Matrix4x4::Perspective(90, aspect, camera->nearClipPlane, camera->farClipPlane);
    EXPECT_EQ(camera->ProjectionMatrix()(0, 0), base(0, 0));
}

// No frame is run here, so the component has to switch itself off while it is being added.
TEST_F(ShapesTest, FitToWidthWithoutACameraDisablesItself) {
    auto* fit = World().CreateObject("Empty")->AddComponent<FitToWidthProjection>();
    EXPECT_FALSE(fit->Enabled());
}

} // namespace
