#pragma once
// A mesh on the CPU: what colliders, the navigation baker and the fracturer read, and what the
// renderer uploads. Positions are in the mesh's local space (metres); triangles index `vertices`
// three at a time with clockwise front faces seen from outside (left-handed, like the rest of the
// engine). `normals` and `uvs` are either empty or one per vertex.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/math/rect.h"
#include "platform/math/vector.h"

namespace eng {

struct MeshData {
    std::vector<Vector3> vertices;
    std::vector<std::uint32_t> triangles;
    std::vector<Vector3> normals;
    std::vector<Vector2> uvs;

    std::size_t TriangleCount() const { return triangles.size() / 3; }
    bool empty() const { return triangles.empty(); }
    void Clear();
    // Area-weighted vertex normals (a vertex shared by faces gets their blend).
    void RecalculateNormals();
    eng::Bounds Bounds() const;
    // Enclosed volume of a closed mesh (signed sum of tetrahedra; positive for outward faces).
    float Volume() const;
    // True when every triangle indexes an existing vertex and the optional arrays have the vertex count.
    bool IsValid() const;

    // An axis-aligned box centred on the origin, 24 vertices (flat normals, one UV square per face).
    static MeshData Box(Vector3 size);
    // A quad in the XZ plane facing up (+Y), UV (0,0) at the (-x,-z) corner and (1,1) at (+x,+z).
    static MeshData Quad(Vector2 size);
};

using MeshDataPtr = std::shared_ptr<const MeshData>;

} // namespace eng
