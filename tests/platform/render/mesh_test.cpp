// Built-in primitives, runtime meshes and OBJ reading.

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "platform/render/mesh.h"

namespace eng {
namespace {

// For every triangle, the face normal from the winding must agree with the vertex normals: a flipped
// triangle would be culled from the outside.
void ExpectWindingMatchesNormals(const Mesh& m) {
    const auto& v = m.Vertices();
    const auto& n = m.Normals();
    ASSERT_EQ(n.size(), v.size()) << m.name;
    for (int s = 0; s < m.SubMeshCount(); ++s) {
        const auto& t = m.Triangles(s);
        for (std::size_t i = 0; i < t.size(); i += 3) {
            Vector3 face = Vector3::Cross(v[t[i + 1]] - v[t[i]], v[t[i + 2]] - v[t[i]]);
            if (face.SqrMagnitude() < 1e-12f) {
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
        EXPECT_TRUE(Vector3::Approximately(m->Bounds().Size(), c.size, 1e-3f))
            << m->Bounds().Size().x << " " << m->Bounds().Size().y << " " << m->Bounds().Size().z;
        // Outward: every normal points away from the centre of the bounds (or up, for flat shapes).
        for (std::size_t i = 0; i < m->Vertices().size(); ++i) {
            Vector3 out = m->Vertices()[i] - m->Bounds().center;
            if (out.SqrMagnitude() > 1e-6f) {
                EXPECT_GE(Vector3::Dot(out, m->Normals()[i]), -1e-4f);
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
    for (const Vector3& n : m.Normals()) {
        EXPECT_TRUE(Vector3::Approximately(n, Vector3::Back()));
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
    EXPECT_EQ(m.SubMeshCount(), 2);
    EXPECT_FALSE(m.Validate());
    const auto before = m.Version();
    m.Clear();
    EXPECT_GT(m.Version(), before);
    EXPECT_TRUE(m.Vertices().empty());
}

TEST(Mesh, ViewConeFadesFromApexToRim) {
    Mesh m;
    Primitives::BuildViewCone(m, 90, 5, 8);
    ASSERT_TRUE(m.Validate());
    EXPECT_EQ(m.Vertices().size(), 10u);
    EXPECT_FLOAT_EQ(m.Uv()[0].y, 0);
    EXPECT_FLOAT_EQ(m.Uv()[5].y, 1);
    EXPECT_NEAR(m.Vertices()[5].Magnitude(), 5, 1e-4);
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
    ASSERT_TRUE(m) << m.Message();
    EXPECT_EQ((*m)->SubMeshCount(), 2);
    EXPECT_EQ((*m)->Triangles(0).size(), 6u); // the quad, fanned
    EXPECT_EQ((*m)->Triangles(1).size(), 3u);
    // Right-handed file, left-handed engine: z flips, and the normal with it.
    EXPECT_TRUE(Vector3::Approximately((*m)->Normals()[0], Vector3::Back()));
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

TEST(ObjReader, RefusesNumbersAndIndicesThatWouldBreakTheMesh) {
    const char* tri = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    struct Case {
        std::string text;
        const char* reason;
    };
    const Case cases[] = {
        {"v nan 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", "line 1: bad number"},
        {"v 0 inf 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", "line 1: bad number"},
        {"v 0 0 1e39\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", "line 1: bad number"},
        {std::string(tri) + "vn 0 0 -nan\nf 1//1 2//1 3//1\n", "line 4: bad number"},
        {std::string(tri) + "f 1 2 4\n", "bad face index '4'"},
        {std::string(tri) + "f 1 2 -4\n", "bad face index '-4'"},
        {std::string(tri) + "f 1 2 99999999999\n", "bad face index"},
        {std::string(tri) + "f 1 2 -2147483648\n", "bad face index"},
        {std::string(tri) + "f 1/2 2 3\n", "bad face index '1/2'"},
    };
    for (const Case& c : cases) {
        auto m = ParseObj(c.text);
        ASSERT_FALSE(m) << c.text;
        EXPECT_NE(m.Message().find(c.reason), std::string::npos) << c.text << ": " << m.Message();
    }
}

TEST(ObjReader, ListsAndIndicesStopAtTheirLimits) {
    const std::string quad = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n";
    struct Case {
        const char* what;
        std::string text;
        Mesh::ObjLimits limits;
        const char* reason; // null: within the limits
    };
    const Case cases[] = {
        {"four positions, four allowed", quad + "f 1 2 3 4\n", {4, 6}, nullptr},
        {"five positions, four allowed", quad + "v 0 0 1\nf 1 2 3\n", {4, 6}, "line 5: more than 4 'v' entries"},
        {"five texture coordinates",
         quad + "vt 0 0\nvt 0 0\nvt 0 0\nvt 0 0\nvt 0 0\nf 1 2 3\n",
         {4, 6},
         "line 9: more than 4 'vt' entries"},
        {"five normals",
         quad + "vn 0 0 1\nvn 0 0 1\nvn 0 0 1\nvn 0 0 1\nvn 0 0 1\nf 1 2 3\n",
         {4, 6},
         "more than 4 'vn' entries"},
        {"a pentagon fans into nine indices, six allowed",
         quad + "v 0 0 1\nf 1 2 3 4 5\n",
         {5, 6},
         "line 6: more than 6 triangle indices"},
        {"two quads, six allowed", quad + "f 1 2 3 4\nf 4 3 2 1\n", {4, 6}, "line 6: more than 6 triangle indices"},
        {"one corner repeated a thousand times",
         quad + "f" +
             [] {
                 std::string corners;
                 for (int i = 0; i < 1000; ++i) {
                     corners += " 1";
                 }
                 return corners;
             }() +
             "\n",
         {4, 300},
         "more than 300 triangle indices"},
        {"eight distinct corners of four positions, four allowed",
         quad + "vt 0 0\nvt 1 1\nf 1/1 2/1 3/1 4/1\nf 1/2 2/2 3/2\n",
         {4, 12},
         "line 8: more than 4 distinct corners"},
        {"corners shared across faces count once", quad + "f 1 2 3\nf 1 3 4\n", {4, 6}, nullptr},
    };
    for (const Case& c : cases) {
        auto m = Mesh::FromObj(c.text, c.limits);
        if (c.reason == nullptr) {
            EXPECT_TRUE(m) << c.what << ": " << m.Message();
            continue;
        }
        ASSERT_FALSE(m) << c.what;
        EXPECT_NE(m.Message().find(c.reason), std::string::npos) << c.what << ": " << m.Message();
    }
}

} // namespace
} // namespace eng

namespace eng {
namespace {

TEST(MeshFromMeshData, KeepsGeometryAndFillsMissingNormalsFacingOutwards) {
    MeshData box = MeshData::Box({2, 2, 2});
    auto mesh = Mesh::FromMeshData(box, "piece");
    EXPECT_TRUE(mesh->Validate()) << mesh->Validate().Message();
    EXPECT_EQ(mesh->Vertices().size(), box.vertices.size());
    EXPECT_EQ(mesh->IndexCount(), box.triangles.size());
    EXPECT_EQ(mesh->name, "piece");

    MeshData bare = box;
    bare.normals.clear();
    auto computed = Mesh::FromMeshData(bare);
    ASSERT_EQ(computed->Normals().size(), bare.vertices.size());
    for (std::size_t i = 0; i < bare.vertices.size(); ++i) {
        // On a box centred at the origin every outward normal points away from the centre.
        EXPECT_GT(Vector3::Dot(computed->Normals()[i], bare.vertices[i]), 0.0f) << i;
    }
}

} // namespace
} // namespace eng
