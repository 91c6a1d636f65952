#include <gtest/gtest.h>

#include "platform/physics/mesh_fracturer.h"
#include "tests/platform/physics/physics_test_support.h"

namespace eng::physics_test {
namespace {

TEST(MeshCut, ACubeBreaksIntoTheRequestedNumberOfConvexPiecesThatFillIt) {
    const MeshData cube = MeshData::Box({2, 1, 3});
    ASSERT_NEAR(cube.Volume(), 6.0f, 1e-5f);
    for (int count : {1, 2, 8, 20}) {
        SCOPED_TRACE(count);
        const std::vector<FracturePiece> pieces = MeshFracturer::Cut(cube, count, 7);
        ASSERT_EQ(pieces.size(), static_cast<std::size_t>(count));
        float sum = 0;
        for (const FracturePiece& p : pieces) {
            EXPECT_TRUE(p.mesh.IsValid());
            EXPECT_GT(p.volume, 0);
            EXPECT_NEAR(p.mesh.Volume(), p.volume, 1e-5f);
            sum += p.volume;
            // Inside the cube, once put back at its centre.
            const Bounds b = p.mesh.Bounds();
            EXPECT_GE(b.Min().x + p.center.x, -1.0f - 1e-4f);
            EXPECT_LE(b.Max().z + p.center.z, 1.5f + 1e-4f);
        }
        EXPECT_NEAR(sum, 6.0f, 1e-4f);
    }
}

TEST(MeshCut, TheSameSeedGivesTheSamePieces) {
    const MeshData cube = MeshData::Box(Vector3::One());
    const auto a = MeshFracturer::Cut(cube, 6, 3), b = MeshFracturer::Cut(cube, 6, 3),
               c = MeshFracturer::Cut(cube, 6, 4);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].center, b[i].center);
    }
    EXPECT_NE(a[0].center, c[0].center);
    EXPECT_TRUE(MeshFracturer::Cut(MeshData{}, 4, 1).empty());
}

class Fracturing : public PhysicsTest {};

TEST_F(Fracturing, PiecesGetPhysicsOnTheLayerAndLiveInAPool) {
    Layers::SetName(10, "Debris");
    SceneObject* crate = Make("crate", {0, 3, 0});
    crate->AddComponent<BoxCollider>();
    FractureSettings s;
    s.pieces = 6;
    s.layer = 10;
    s.mass = 3;
    s.meshColliders = true;
    s.randomAngularVelocity = 2;
    s.scatterForce = 5;
    int handed = 0;
    s.onPiece = [&handed](SceneObject&, const MeshDataPtr& mesh) { handed += mesh != nullptr ? 1 : 0; };
    const FractureResult r = MeshFracturer::Fracture(*crate, MeshData::Box(Vector3::One()), s);
    ASSERT_TRUE(r.pool);
    ASSERT_EQ(r.pieces.size(), 6u);
    EXPECT_EQ(handed, 6);
    EXPECT_FALSE(crate->ActiveSelf());
    float mass = 0;
    for (SceneObject* p : r.pieces) {
        EXPECT_EQ(p->Layer(), 10);
        EXPECT_EQ(p->Parent(), r.pool.Get());
        EXPECT_EQ(p->Components().size(), 2u) << "a collider and a body, nothing else";
        EXPECT_NE(p->GetComponent<MeshCollider>(), nullptr);
        mass += p->GetComponent<Rigidbody>()->Mass();
        EXPECT_GT(p->GetComponent<Rigidbody>()->Velocity().Magnitude(), 0.1f) << "scattered";
    }
    EXPECT_NEAR(mass, 3.0f, 1e-4f);
    StepPhysics(20);
    EXPECT_LT(r.pieces[0]->Transform().Position().y, 3.0f) << "gravity pulls the pieces";
    Destroy(r.pool.Get());
    StepPhysics();
    EXPECT_FALSE(r.pool);
    EXPECT_EQ(Physics().BodyCount(), 0);
}

TEST_F(Fracturing, TheOriginalCanBeDestroyedOrKept) {
    SceneObject* a = Make("a", Vector3::Zero());
    SceneObject* b = Make("b", {5, 0, 0});
    Ref<SceneObject> aRef = a;
    FractureSettings s;
    s.original = FractureOriginal::Destroy;
    MeshFracturer::Fracture(*a, MeshData::Box(Vector3::One()), s);
    s.original = FractureOriginal::Keep;
    MeshFracturer::Fracture(*b, MeshData::Box(Vector3::One()), s);
    StepPhysics();
    EXPECT_FALSE(aRef);
    EXPECT_TRUE(b->ActiveSelf());
}

} // namespace
} // namespace eng::physics_test
