// Built-in primitives, runtime meshes and OBJ reading.

#include <gtest/gtest.h>

#include "platform/render/mesh.h"

namespace eng {
namespace {

// For every triangle, the face normal from the winding must agree with the vertex normals: a flipped
// triangle would be culled from the outside.
void ExpectWindingMatchesNormals(const Mesh& m) {
    const auto& v = m.vertices();
    const auto& n = m.normals();
    ASSERT_EQ(n.size(), v.size()) << m.name;
    for (int s = 0; s < m.subMeshCount(); ++s) {
        const auto& t = m.triangles(s);
        for (std::size_t i = 0; i < t.size(); i += 3) {
            Vector3 face = Vector3::Cross(v[t[i + 1]] - v[t[i]], v[t[i + 2]] - v[t[i]]);
            if (face.sqrMagnitude() < 1e-12f) {
                continue; // degenerate (poles of the sphere)
            }
            Vector3 avg = n[t[i]] + n[t[i + 1]] + n[t[i + 2]];
            ASSERT_GT(Vector3::Dot(face, avg), 0) << m.name << " triangle " << i / 3;
        }
    }
}

TEST(Primitives, FaceOutwardsAndHaveTheirCustomarySizes) {
    struct Case {
        PrimitiveType type;
        Vector3 size;
    };
    const Case cases[] = {{PrimitiveType::Cube, {1, 1, 1}},     {PrimitiveType::Sphere, {1, 1, 1}},
                          {PrimitiveType::Cylinder, {1, 2, 1}}, {PrimitiveType::Capsule, {1, 2, 1}},
                          {PrimitiveType::Plane, {10, 0, 10}},  {PrimitiveType::Quad, {1, 1, 0}},
                          {PrimitiveType::Cone, {1, 1, 1}}};
    for (const Case& c : cases) {
        auto m = Primitives::Create(c.type);
        SCOPED_TRACE(m->name);
        EXPECT_TRUE(m->Validate());
        ExpectWindingMatchesNormals(*m);
        EXPECT_TRUE(Vector3::Approximately(m->bounds().size(), c.size, 1e-3f))
            << m->bounds().size().x << " " << m->bounds().size().y << " " << m->bounds().size().z;
        // Outward: every normal points away from the centre of the bounds (or up, for flat shapes).
        for (std::size_t i = 0; i < m->vertices().size(); ++i) {
            Vector3 out = m->vertices()[i] - m->bounds().center;
            if (out.sqrMagnitude() > 1e-6f) {
                EXPECT_GE(Vector3::Dot(out, m->normals()[i]), -1e-4f);
            }
        }
    }
    EXPECT_EQ(Primitives::ByName("Capsule"), Primitives::Get(PrimitiveType::Capsule));
    EXPECT_EQ(Primitives::ByName("capsule"), nullptr);
}

TEST(Mesh, RecalculatedNormalsFollowTheWinding) {
    Mesh m;
    m.SetVertices({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}});
    m.SetTriangles({0, 1, 2, 0, 2, 3}); // clockwise seen from -Z
    m.RecalculateNormals();
    for (const Vector3& n : m.normals()) {
        EXPECT_TRUE(Vector3::Approximately(n, Vector3::back()));
    }
}

TEST(Mesh, ValidationCatchesStreamsAndIndicesOutOfRange) {
    Mesh m;
    m.SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    m.SetTriangles({0, 1, 2});
    EXPECT_TRUE(m.Validate());
    m.SetUVs({{0, 0}});
    EXPECT_FALSE(m.Validate());
    m.SetUVs({});
    m.SetTriangles({0, 1, 3}, 1);
    EXPECT_EQ(m.subMeshCount(), 2);
    EXPECT_FALSE(m.Validate());
    const auto before = m.version();
    m.Clear();
    EXPECT_GT(m.version(), before);
    EXPECT_TRUE(m.vertices().empty());
}

TEST(Mesh, ViewConeFadesFromApexToRim) {
    Mesh m;
    Primitives::BuildViewCone(m, 90, 5, 8);
    ASSERT_TRUE(m.Validate());
    EXPECT_EQ(m.vertices().size(), 10u);
    EXPECT_FLOAT_EQ(m.uv()[0].y, 0);
    EXPECT_FLOAT_EQ(m.uv()[5].y, 1);
    EXPECT_NEAR(m.vertices()[5].magnitude(), 5, 1e-4);
    ExpectWindingMatchesNormals(m);
}

TEST(ObjReader, ReadsFacesUvsNormalsAndMaterialGroups) {
    const char* obj = R"(# a quad and a triangle
v 0 0 0
v 1 0 0
v 1 1 0
v 0 1 0
vt 0 0
vt 1 1
vn 0 0 1
usemtl a
f 1/1/1 2/1/1 3/2/1 4/2/1
usemtl b
f -4 -3 -2
)";
    auto m = Mesh::FromObj(obj);
    ASSERT_TRUE(m) << m.message();
    EXPECT_EQ((*m)->subMeshCount(), 2);
    EXPECT_EQ((*m)->triangles(0).size(), 6u); // the quad, fanned
    EXPECT_EQ((*m)->triangles(1).size(), 3u);
    // Right-handed file, left-handed engine: z flips, and the normal with it.
    EXPECT_TRUE(Vector3::Approximately((*m)->normals()[0], Vector3::back()));
    EXPECT_TRUE((*m)->Validate());
    ExpectWindingMatchesNormals(**m);
}

TEST(ObjReader, RejectsMalformedFiles) {
    const char* bad[] = {"", "v 0 0 0\nf 1 2 3\n", "v 0 0\n", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2\n",
                         "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1/9 2 3\n"};
    for (const char* text : bad) {
        EXPECT_FALSE(Mesh::FromObj(text)) << text;
    }
}

} // namespace
} // namespace eng

namespace eng {
namespace {

TEST(MeshFromMeshData, KeepsGeometryAndFillsMissingNormalsFacingOutwards) {
    MeshData box = MeshData::Box({2, 2, 2});
    auto mesh = Mesh::FromMeshData(box, "piece");
    EXPECT_TRUE(mesh->Validate()) << mesh->Validate().message();
    EXPECT_EQ(mesh->vertices().size(), box.vertices.size());
    EXPECT_EQ(mesh->indexCount(), box.triangles.size());
    EXPECT_EQ(mesh->name, "piece");

    MeshData bare = box;
    bare.normals.clear();
    auto computed = Mesh::FromMeshData(bare);
    ASSERT_EQ(computed->normals().size(), bare.vertices.size());
    for (std::size_t i = 0; i < bare.vertices.size(); ++i) {
        // On a box centred at the origin every outward normal points away from the centre.
        EXPECT_GT(Vector3::Dot(computed->normals()[i], bare.vertices[i]), 0.0f) << i;
    }
}

} // namespace
} // namespace eng
