#pragma once
// Triangle meshes: shared vertex streams and one index list per material slot (sub-mesh).
//
// Winding: a triangle is front-facing when its corners run clockwise as seen from the side its
// normal points to (left-handed world). Built-in primitives are one unit in size, centred on the
// origin, except the plane (10x10 units on the XZ plane) and the cone (apex up, base on y = 0).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.h"
#include "platform/math/color.h"
#include "platform/math/mesh_data.h"
#include "platform/math/rect.h"
#include "platform/math/vector.h"

namespace eng {

class Mesh {
public:
    Mesh();
    ~Mesh();
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    std::string name;

    const std::vector<Vector3>& Vertices() const { return vertices_; }
    const std::vector<Vector3>& Normals() const { return normals_; }
    const std::vector<Vector2>& Uv() const { return uv_; }
    const std::vector<Color>& Colors() const { return colors_; }
    // Streams other than vertices may be empty (normals are then recomputed on upload: see
    // RecalculateNormals; UVs read 0; colours read white) or must match the vertex count.
    void SetVertices(std::vector<Vector3> v);
    void SetNormals(std::vector<Vector3> n);
    void SetUVs(std::vector<Vector2> uv);
    void SetColors(std::vector<Color> c);

    int SubMeshCount() const { return static_cast<int>(triangles_.size()); }
    void SetSubMeshCount(int count);
    // Indices of sub-mesh `subMesh`, three per triangle; indices past the vertex count are rejected
    // when the mesh is validated for drawing.
    void SetTriangles(std::vector<std::uint32_t> indices, int subMesh = 0);
    const std::vector<std::uint32_t>& Triangles(int subMesh = 0) const;
    std::size_t IndexCount() const;

    // Replaces the whole geometry with one sub-mesh, copying into the buffers the mesh already holds:
    // once they are large enough a rebuild allocates nothing (meshes rebuilt many times a second).
    // Normals and colours are emptied (RecalculateNormals refills the normals in place).
    void SetGeometry(std::span<const Vector3> vertices, std::span<const std::uint32_t> triangles,
                     std::span<const Vector2> uv);

    // Removes every stream and sub-mesh.
    void Clear();
    // A drawable copy of CPU geometry (fracture pieces, baked shapes); missing normals are computed.
    static std::shared_ptr<Mesh> FromMeshData(const MeshData& data, std::string name = {});
    // Smooth normals: each vertex gets the area-weighted mean of the faces that use it.
    void RecalculateNormals();
    void RecalculateBounds();
    const eng::Bounds& Bounds() const { return bounds_; }

    // False (with a reason) when a stream length or an index is out of range.
    Result Validate() const;

    std::uint64_t Serial() const { return serial_; }
    // Bumped by every change; the back end re-uploads a mesh whose version moved.
    std::uint64_t Version() const { return version_; }

    // How much an OBJ file may hold; checked before each entry is stored, so that damaged text costs
    // at most what a mesh of these sizes does (about 100 MB).
    struct ObjLimits {
        std::size_t vertices = std::size_t{1} << 20; // entries of each of v, vt, vn, and distinct corners
        std::size_t indices = std::size_t{3} << 21;  // triangle indices in all sub-meshes (2 Mi triangles)
    };
    // Wavefront OBJ text: v, vt, vn, f (triangles and polygons, fanned; negative indices), usemtl
    // starts a new sub-mesh. OBJ files are right-handed and counter-clockwise: z is negated and the
    // corner order reversed. Damaged text fails with the line at fault: a number that is not finite,
    // an index outside the lists read so far, or more entries than `limits` allow.
    static ResultOf<std::shared_ptr<Mesh>> FromObj(std::string_view text, const ObjLimits& limits);
    static ResultOf<std::shared_ptr<Mesh>> FromObj(std::string_view text) { return FromObj(text, ObjLimits{}); }
    static ResultOf<std::shared_ptr<Mesh>> LoadObj(const std::string& path);

private:
    std::vector<Vector3> vertices_;
    std::vector<Vector3> normals_;
    std::vector<Vector2> uv_;
    std::vector<Color> colors_;
    std::vector<std::vector<std::uint32_t>> triangles_;
    eng::Bounds bounds_;
    std::uint64_t serial_;
    std::uint64_t version_ = 1;
};

// Mesh::FromObj under the name the other decoders' entry points follow.
inline ResultOf<std::shared_ptr<Mesh>> ParseObj(std::string_view text) {
    return Mesh::FromObj(text);
}

enum class PrimitiveType { Cube, Sphere, Cylinder, Capsule, Plane, Quad, Cone };

struct Primitives {
    // Shared, built once; callers must not change them.
    static std::shared_ptr<Mesh> Get(PrimitiveType type);
    static std::shared_ptr<Mesh> Create(PrimitiveType type);
    // "Cube", "Sphere", ... (case-sensitive); null for other names.
    static std::shared_ptr<Mesh> ByName(std::string_view name);

    static std::shared_ptr<Mesh> Cube();
    static std::shared_ptr<Mesh> Sphere(int segments = 24, int rings = 16);
    static std::shared_ptr<Mesh> Cylinder(int segments = 24);
    static std::shared_ptr<Mesh> Capsule(int segments = 24, int ringsPerCap = 8);
    static std::shared_ptr<Mesh> Plane(int cells = 10);
    static std::shared_ptr<Mesh> Quad();
    // A cone of height 1 and base radius 0.5. UV v runs 0 at the base to 1 at the apex (the cone
    // material fades along v).
    static std::shared_ptr<Mesh> Cone(int segments = 24);
    // Fills `mesh` with a flat fan-shaped cone of vision: apex at the origin, opening along +Z by
    // `angleDegrees`, reaching `range`, `segments` slices. v runs 0 at the apex to 1 at the rim.
    static void BuildViewCone(Mesh& mesh, float angleDegrees, float range, int segments);
};

} // namespace eng
