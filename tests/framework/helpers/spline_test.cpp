// A spline lists the active points below it in hierarchy order.

#include <vector>

#include <gtest/gtest.h>

#include "framework/helpers/spline.h"
#include "platform/testing/world_fixture.h"

namespace Torvik {
namespace {

class SplineTest : public eng::testing::WorldTest {};

TEST_F(SplineTest, PointsAreTheActiveOnesBelowInHierarchyOrderWithoutItsOwnObject) {
    eng::SceneObject* root = World().CreateObject("Root");
    auto* spline = root->AddComponent<Spline>();
    root->AddComponent<SplinePoint>(); // on the spline's own object: not a point of the path
    auto point = [&](const char* name, eng::Transform* parent) {
        return World().CreateObject(name, parent)->AddComponent<SplinePoint>();
    };
    SplinePoint* a = point("A", &root->Transform());
    SplinePoint* b = point("B", &a->Transform()); // nested: comes right after its parent
    SplinePoint* hidden = point("Hidden", &root->Transform());
    SplinePoint* c = point("C", &root->Transform());
    hidden->SceneObject().SetActive(false);

    EXPECT_EQ(spline->Points(), (std::vector<SplinePoint*>{a, b, c}));
}

} // namespace
} // namespace Torvik
