// The vision cone in a small physics scene: the fan's shape, its corners at walls, its facing and
// winding, the target test at its edges, the level's vision factor, and the sweep by vision state.

#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "game/config/physics_layer.h"
#include "game/config/play_info.h"
#include "game/enemies/field_of_view.h"
#include "platform/core/scene_object.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/render/material.h"
#include "platform/testing/world_fixture.h"
#include "widgets/motion_curves.h"

namespace Orra {
namespace {

// With 60 degrees split into 24 steps a ray step is 2.5 degrees, so the allowance comes to about
// 0.0024 degrees. Both rays that enclose a corner are held to it.
constexpr float kCornerTolerance = 60.0f / 24.0f / 1024.0f; // degrees: one ray step halved ten times
// Default place of a cone and the origin YawOf measures from; a cone put elsewhere would get wrong
// yaws from that helper. Walls are centred at the same height so that the level rays meet them.
const eng::Vector3 kEye{0, 0.5f, 0};

class FieldOfViewTest : public eng::testing::WorldTest {
protected:
    // PlayInfo::level is shared by the tests of the process, and one test leaves the factor at 2,
    // so each fixture puts it back to 1.
    FieldOfViewTest() : physics_(World(), NoGravity()) {
        PhysicsLayer::NameLayers();
        PlayInfo::level.enemyVisionFactor = 1;
    }

    static eng::PhysicsSettings NoGravity() {
        eng::PhysicsSettings s;
        s.gravity = eng::Vector3::Zero();
        return s;
    }

    // Makes a cone with a reach of 3. The view angle, resolution and edge threshold keep their
    // defaults, on which the tests below rely: 25 rays from -30 to 30 degrees. The first mask
    // given to Setup picks the targets, the second what blocks the view.
    FieldOfView* Cone(float yaw = 0, eng::Vector3 at = kEye) {
        eng::SceneObject* o = World().CreateObject("Cone");
        o->Transform().SetPosition(at);
        o->Transform().SetEulerAngles({0, yaw, 0});
        o->AddComponent<eng::MeshFilter>();
        o->AddComponent<eng::MeshRenderer>()->SetSharedMaterial(std::make_shared<eng::Material>(eng::ShaderKind::Cone));
        auto* cone = o->AddComponent<FieldOfView>();
        cone->viewRadius = 3;
        cone->Setup(static_cast<std::uint32_t>(PhysicsLayer::Mask(PhysicsLayer::Player())),
                    static_cast<std::uint32_t>(PhysicsLayer::Mask(PhysicsLayer::Obstacle())));
        return cone;
    }

    // `size` is the full extent, not the half: centre x 1.8 with width 3.0 puts the inner side at
    // x = 0.3.
    eng::SceneObject* Wall(eng::Vector3 center, eng::Vector3 size, bool trigger = false) {
        eng::SceneObject* o = World().CreateObject("Wall");
        o->Transform().SetPosition(center);
        o->SetLayer(PhysicsLayer::Obstacle());
        eng::ColliderSettings common;
        common.isTrigger = trigger;
        o->AddComponent<eng::BoxCollider>(eng::BoxCollider::Settings{size}, common);
        return o;
    }

    eng::SceneObject* Target(eng::Vector3 at) {
        eng::SceneObject* o = World().CreateObject("Robot");
        o->Transform().SetPosition(at);
        o->SetLayer(PhysicsLayer::Player());
        o->AddComponent<eng::SphereCollider>(eng::SphereCollider::Settings{0.3f});
        return o;
    }

    // World yaw of `p` seen from the eye, degrees.
    static float YawOf(eng::Vector3 p) { return std::atan2(p.x - kEye.x, p.z - kEye.z) * 57.29578f; }

    // Runs one search and returns what it reported. The callback must come exactly once even when
    // nothing is in view, then with null; counting the calls tells that apart from a callback that
    // never ran, which would leave `seen` null as well.
    static eng::SceneObject* Seen(FieldOfView& cone) {
        eng::SceneObject* seen = nullptr;
        int calls = 0;
        cone.FindVisibleTarget([&](eng::SceneObject* target) {
            seen = target;
            ++calls;
        });
        EXPECT_EQ(calls, 1);
        return seen;
    }

    // Built on the base fixture's World() and, as a member of the derived class, destroyed before
    // it.
    eng::PhysicsWorld physics_;
};

TEST_F(FieldOfViewTest, AnOpenConeIsAFanOfTwentyFiveRimPointsFacingUp) {
    FieldOfView* cone = Cone();
    cone->CreateMesh();
    const eng::Mesh& mesh = *cone->viewMesh;

    EXPECT_EQ(mesh.name, "View Mesh");
    EXPECT_EQ(cone->ViewPoints().size(), 25u);
    ASSERT_EQ(mesh.Vertices().size(), 26u);
    ASSERT_EQ(mesh.Uv().size(), 26u);
    // 25 rim points leave 24 gaps, and each gap is one triangle with the eye as its first corner.
    ASSERT_EQ(mesh.Triangles().size(), 24u * 3);
    // Mesh vertices are in the node's own space, so the eye is at zero although the node stands at
    // height 0.5. ViewPoints() are world positions, which is why YawOf subtracts the eye.
    EXPECT_EQ(mesh.Vertices()[0], eng::Vector3::Zero());
    EXPECT_EQ(mesh.Uv()[0], (eng::Vector2{0, 0}));
    for (std::size_t i = 1; i < 26; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(mesh.Uv()[i].x, 1, 1e-5f);
        EXPECT_NEAR(mesh.Uv()[i].y, 1, 1e-5f);
        EXPECT_NEAR(mesh.Vertices()[i].Magnitude(), 3, 1e-4f);
    }
    EXPECT_NEAR(YawOf(cone->ViewPoints().front()), -30, 1e-3f) << "the sweep runs from the left edge";
    EXPECT_NEAR(YawOf(cone->ViewPoints().back()), 30, 1e-3f);
    // The renderer's front faces run clockwise seen from their normal's side: (b - a) x (c - a)
    // points to the front, which must be up, toward the playing camera.
    const auto& v = mesh.Vertices();
    const auto& t = mesh.Triangles();
    // Going left to right keeps the product positive. For the first triangle the rim points lie at
    // -30 and -27.5 degrees, 3 away from the eye, so y is 3 * 3 * sin(2.5 degrees), about 0.39.
    // Swapping the last two indices would flip the sign and turn the fan face down.
    for (std::size_t i = 0; i < t.size(); i += 3) {
        SCOPED_TRACE(i / 3);
        EXPECT_EQ(t[i], 0u);
        EXPECT_GT(eng::Vector3::Cross(v[t[i + 1]] - v[t[i]], v[t[i + 2]] - v[t[i]]).y, 0);
    }
    for (const eng::Vector3& n : mesh.Normals()) {
        EXPECT_NEAR(n.y, 1, 1e-5f);
    }

    // A rebuild of the same shape reuses every buffer.
    const void* vertices = mesh.Vertices().data();
    const void* uvs = mesh.Uv().data();
    const void* triangles = mesh.Triangles().data();
    const void* normals = mesh.Normals().data();
    // The earlier buffers are still held while this runs, so an equal address afterwards means the
    // storage was kept and not allocated anew.
    cone->CreateMesh();
    EXPECT_EQ(mesh.Vertices().data(), vertices);
    EXPECT_EQ(mesh.Uv().data(), uvs);
    EXPECT_EQ(mesh.Triangles().data(), triangles);
    EXPECT_EQ(mesh.Normals().data(), normals);
}

// The rays are the rounded product of angle and resolution, at least one, plus one for the closing
// edge: 60 x 0.4 gives 24 steps and 25 rays.
TEST_F(FieldOfViewTest, TheStepCountRoundsHalvesToEvenAndNeverReachesZero) {
    struct Case {
        float angle;
        float resolution;
        int rays;
    };
    const Case cases[] = {
        {60, 0.4f, 25},   {60, 0.375f, 23}, // 22.5 steps: 22, not 23
        {60, 0.425f, 27},                   // 25.5 steps: 26
        {60, 0, 2},       {0, 0.4f, 2},     // no steps: one, not a division by zero
    };
    // The cones of earlier cases stay in the scene. They carry no collider, so they cannot block a
    // later cone's rays.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.angle << " x " << c.resolution);
        FieldOfView* cone = Cone();
        cone->viewAngle = c.angle;
        cone->meshResolution = c.resolution;
        EXPECT_EQ(cone->RayCount(), c.rays);
        cone->CreateMesh();
        // With no walls about, no corner points are added and the points match the rays one to
        // one.
        EXPECT_EQ(cone->ViewPoints().size(), static_cast<std::size_t>(c.rays));
        // Dividing the angle by zero steps would show up here as NaN or infinite vertices.
        for (const eng::Vector3& p : cone->viewMesh->Vertices()) {
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
        }
    }
}

TEST_F(FieldOfViewTest, AWallAcrossHalfTheConeAddsItsCornerFoundByBisection) {
    // A wall 0.2 deep from x = 0.3 outwards, its near face at z = 1.9. Seen from the eye its outline
    // starts at the far corner of its inner side, (0.3, 2.1): between the rays at 7.5 and 10 degrees.
    Wall({1.8f, 0.5f, 2.0f}, {3.0f, 1, 0.2f});
    // About 8.13 degrees. The near corner (0.3, 1.9) lies further out, at about 8.97, so rays
    // between the two strike the inner side and not the front.
    const float corner = std::atan2(0.3f, 2.1f) * 57.29578f;
    FieldOfView* cone = Cone();
    cone->CreateMesh();

    const std::vector<eng::Vector3>& points = cone->ViewPoints();
    // The 25 regular rays plus the two that enclose the corner. The ray at 7.5 degrees is number
    // 15, since -30 + 15 * 2.5 = 7.5, so the pair takes places 16 and 17 and the ray at 10 degrees
    // moves to 18.
    ASSERT_EQ(points.size(), 27u);
    EXPECT_EQ(cone->viewMesh->Vertices().size(), 28u);
    EXPECT_NEAR(YawOf(points[15]), 7.5f, 1e-3f);
    const eng::Vector3 a = points[16], b = points[17];
    EXPECT_NEAR(YawOf(a), corner, kCornerTolerance);
    EXPECT_NEAR(YawOf(b), corner, kCornerTolerance);
    // The order matters because the fan joins neighbouring points; swapped, the two would make its
    // triangles cross.
    EXPECT_LT(YawOf(a), corner) << "the last free ray comes first";
    EXPECT_NEAR((a - kEye).Magnitude(), 3, 1e-4f) << "a free ray ends at full reach";
    EXPECT_NEAR(b.x, 0.3f, 1e-3f) << "the first blocked ray ends on the wall's inner side";
    // On the inner side x is fixed by the wall, but z slides by about 0.26 for each degree of
    // error, hence the wider tolerance.
    EXPECT_NEAR(b.z, 2.1f, 1e-2f);
    EXPECT_NEAR(YawOf(points[18]), 10, 1e-3f);
}

TEST_F(FieldOfViewTest, WallsCloserInDistanceThanTheThresholdAreNotSeparated) {
    // Two walls meeting at x = 0.3, 0.5 apart in depth.
    Wall({-1.5f, 0.5f, 2.0f}, {3.6f, 1, 0.2f});
    Wall({1.8f, 0.5f, 2.5f}, {3.0f, 1, 0.2f});
    struct Case {
        float threshold;
        std::size_t points;
    };
    // Every ray hits one of the walls here, so only the jump in distance can mark a corner. The
    // ray at 7.5 degrees stops after about 1.92 and the one at 10 degrees after about 2.44. That
    // jump of 0.52 is under a threshold of 1, leaving the 25 rays, and over 0.3, adding the two
    // corner points.
    for (const Case c : {Case{1, 25}, Case{0.3f, 27}}) {
        SCOPED_TRACE(c.threshold);
        FieldOfView* cone = Cone();
        cone->edgeDstThreshold = c.threshold;
        cone->CreateMesh();
        EXPECT_EQ(cone->ViewPoints().size(), c.points);
    }
}

TEST_F(FieldOfViewTest, AnglesAreDegreesFromWorldPlusZTowardPlusXAndTheConeFacesItsNode) {
    struct Case {
        float angle;
        bool global;
        eng::Vector3 dir;
    };
    FieldOfView* turned = Cone(90);
    const Case cases[] = {
        {0, true, {0, 0, 1}},    {90, true, {1, 0, 0}},
        {-90, true, {-1, 0, 0}}, {0, false, {1, 0, 0}}, // the node's yaw of 90 is added
        {90, false, {0, 0, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.angle << (c.global ? " global" : " local"));
        const eng::Vector3 d = turned->DirFromAngle(c.angle, c.global);
        EXPECT_NEAR(d.x, c.dir.x, 1e-6f);
        // Exactly zero, not merely near it: the directions stay level.
        EXPECT_EQ(d.y, 0);
        EXPECT_NEAR(d.z, c.dir.z, 1e-6f);
    }
    turned->CreateMesh();
    // Point 12 is the middle of 25, at -30 + 12 * 2.5 = 0 degrees from the node's forward, which
    // the yaw turns to 90.
    EXPECT_NEAR(YawOf(turned->ViewPoints()[12]), 90, 1e-3f);
    // In the node's own space the fan still opens along its forward axis.
    const eng::Vector3 middle = turned->viewMesh->Vertices()[13];
    // Vertex 13 is view point 12, shifted by one because the eye takes index 0.
    EXPECT_NEAR(middle.x, 0, 1e-4f);
    EXPECT_NEAR(middle.z, 3, 1e-4f);
}

TEST_F(FieldOfViewTest, ATargetIsSeenOnlyInsideTheConeInReachAndInTheOpen) {
    struct Case {
        const char* name;
        eng::Vector3 target;
        float viewAngle;
        bool wall;    // an obstacle halfway
        bool trigger; // the obstacle is a trigger volume (a door's, the elevator's)
        bool seen;
    };
    // Yaw and distance are taken in the horizontal plane and `height` is added on top. The high
    // target is 1 ahead and 2 up: about 2.24 away, within reach, but some 63 degrees off the
    // forward axis, past the half angle of 30.
    auto at = [](float yaw, float distance, float height = 0) {
        const float r = yaw / 57.29578f;
        return eng::Vector3{std::sin(r) * distance, kEye.y + height, std::cos(r) * distance};
    };
    const Case cases[] = {
        {"ahead", at(0, 2), 60, false, false, true},
        {"just inside the edge", at(29, 2.5f), 60, false, false, true},
        {"just outside the edge", at(31, 2.5f), 60, false, false, false},
        {"beyond reach", at(0, 3.5f), 60, false, false, false},
        {"behind a wall", at(0, 2), 60, true, false, false},
        {"behind a trigger volume", at(0, 2), 60, true, true, true},
        {"ahead but high above: the test is three-dimensional", at(0, 1, 2), 60, false, false, false},
        {"exactly on the half angle (0 of a closed cone)", at(0, 2), 0, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eng::SceneObject* robot = Target(c.target);
        eng::SceneObject* wall = c.wall ? Wall({0, 0.5f, 1}, {1, 1, 0.2f}, c.trigger) : nullptr;
        FieldOfView* cone = Cone();
        cone->viewAngle = c.viewAngle;
        EXPECT_EQ(Seen(*cone), c.seen ? robot : nullptr);
        // The cases share one world, so a robot or wall left behind would decide the next case.
        // The step comes after all the removals and before anything new is made.
        World().Destroy(robot);
        World().Destroy(&cone->SceneObject());
        if (wall != nullptr) {
            World().Destroy(wall);
        }
        Step();
    }
}

TEST_F(FieldOfViewTest, TheLevelsVisionFactorScalesTheDrawnReachAndTheSearch) {
    eng::SceneObject* robot = Target(kEye + eng::Vector3{0, 0, 5});
    FieldOfView* cone = Cone();
    EXPECT_EQ(Seen(*cone), nullptr);

    // Set after Setup, so the cone has to take the factor in when it is asked, not once at the
    // start. The reach becomes 3 * 2 = 6 and takes in the robot 5 away.
    PlayInfo::level.enemyVisionFactor = 2;
    EXPECT_EQ(cone->ViewRadius(), 6);
    EXPECT_EQ(Seen(*cone), robot);
    World().Destroy(robot);
    Step();
    cone->CreateMesh();
    EXPECT_NEAR(cone->viewMesh->Vertices()[1].Magnitude(), 6, 1e-4f);
    EXPECT_NEAR(cone->viewMesh->Uv()[1].x, 1, 1e-5f) << "coordinates run to the scaled reach";
}

TEST_F(FieldOfViewTest, TheConeIsRebuiltTwentyTimesASecondOnceSetUp) {
    FieldOfView* cone = Cone();
    EXPECT_TRUE(cone->viewMesh->Vertices().empty());
    EXPECT_EQ(cone->viewMeshFilter.Get()->mesh, cone->viewMesh) << "the holder draws the cone's mesh";
    // The rebuild interval is 0.05 seconds: 0.04 falls short of it, and the further 0.02 makes
    // 0.06 and crosses it.
    Step(1, 0.04);
    EXPECT_TRUE(cone->viewMesh->Vertices().empty());
    Step(1, 0.02);
    EXPECT_EQ(cone->viewMesh->Vertices().size(), 26u);
    // The next rebuild sees a wall put up since.
    Wall({1.8f, 0.5f, 2.0f}, {3.0f, 1, 0.2f});
    Step(1, 0.05);
    // 27 view points, two of them for the wall's corner, plus the eye.
    EXPECT_EQ(cone->viewMesh->Vertices().size(), 28u);
}

TEST_F(FieldOfViewTest, AttackingStopsTheSweepAndEveryOtherStateReplaysItFromItsRest) {
    FieldOfView* cone = Cone();
    auto* sweep = cone->SceneObject().AddComponent<Torvik::AutoRotateAlways>();
    sweep->rangeY = eng::AnimationCurve::Linear(0, 0, 1, 90);
    cone->rotateAlways = sweep;
    sweep->Play(true);
    Step(10, 0.05);
    // Guards the last check: with a timer still at zero, finding zero after the replay would prove
    // nothing.
    ASSERT_GT(sweep->timer, 0);

    cone->ChangeVisionLevel(VisionState::Attacking);
    EXPECT_FALSE(sweep->IsPlaying());
    cone->ChangeVisionLevel(VisionState::Warning);
    EXPECT_TRUE(sweep->IsPlaying());
    EXPECT_EQ(sweep->timer, 0);
}

} // namespace
} // namespace Orra
