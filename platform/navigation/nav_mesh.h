#pragma once
// Navigation meshes: baking walkable surfaces from level geometry, path finding and sampling.
//
// Geometry is given in world space: triangles (floors, walls, anything solid) and obstacle volumes.
// A volume makes every surface strictly inside it unwalkable, so the floor enclosed by a closed box
// (or the floor under a crate) never becomes an island of its own; the volume's top stays walkable
// when it is large and low enough. Surfaces steeper than `maxSlope` or with less head room than
// `agentHeight` are left out, and the walkable area keeps `agentRadius` from every edge.
//
// One mesh covers the whole level in a single tile; a 40 x 40 m level at the default cell size is
// 200 x 200 cells.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/base/result.h"
#include "platform/math/matrix4x4.h"
#include "platform/math/mesh_data.h"
#include "platform/math/quaternion.h"
#include "platform/math/rect.h"
#include "platform/math/vector.h"
#include "platform/physics/physics_world.h"

class dtNavMesh;
class dtNavMeshQuery;

namespace eng {

struct NavMeshBuildSettings {
    float cellSize = 0.2f;    // metres, horizontal resolution
    float cellHeight = 0.1f;  // metres, vertical resolution
    float agentRadius = 0.4f; // metres kept from walls
    float agentHeight = 1.8f; // head room, metres
    float agentClimb = 0.4f;  // highest step, metres
    float maxSlope = 45.0f;   // degrees
    float minRegionArea = 8;  // square cells; smaller islands are dropped
    float mergeRegionArea = 20;
    float edgeMaxLength = 12;       // metres
    float edgeMaxError = 1.3f;      // cells
    float detailSampleDistance = 6; // cells
    float detailSampleMaxError = 1; // cells
    ENG_FIELDS(cellSize, cellHeight, agentRadius, agentHeight, agentClimb, maxSlope, minRegionArea, mergeRegionArea,
               edgeMaxLength, edgeMaxError, detailSampleDistance, detailSampleMaxError)
};

// A closed volume whose inside is not walkable.
struct NavObstacle {
    enum class Shape { Box, Sphere, Capsule };
    Shape shape = Shape::Box;
    Vector3 center;
    Quaternion rotation = Quaternion::Identity();
    Vector3 halfExtents{0.5f, 0.5f, 0.5f}; // box
    float radius = 0.5f;                   // sphere, capsule
    float halfHeight = 0.0f;               // capsule: half the length of its core segment
    int axis = 1;                          // capsule: local axis of the segment

    // True when `p` lies inside, deeper than `margin`.
    bool Contains(Vector3 p, float margin) const;
    eng::Bounds Bounds() const;
};

class NavMeshGeometry {
public:
    // Adds the triangles of `mesh` placed by `localToWorld`.
    void AddMesh(const MeshData& mesh, const Matrix4x4& localToWorld);
    void AddTriangle(Vector3 a, Vector3 b, Vector3 c);
    // A solid box: its faces and its volume.
    void AddBox(Vector3 center, Vector3 size, Quaternion rotation = Quaternion::Identity());
    void AddObstacle(const NavObstacle& obstacle);
    // Every enabled solid collider below `root` (or in the whole world when null) on the layers of
    // `mask`: boxes, spheres, capsules and convex meshes as closed volumes, triangle meshes as surfaces.
    void AddColliders(const World& world, const Transform* root = nullptr, LayerMask mask = LayerMask::Everything());

    const std::vector<float>& Vertices() const { return vertices_; }
    const std::vector<int>& Triangles() const { return triangles_; }
    const std::vector<NavObstacle>& Obstacles() const { return obstacles_; }
    eng::Bounds Bounds() const;
    bool empty() const { return triangles_.empty(); }

private:
    std::vector<float> vertices_; // x, y, z
    std::vector<int> triangles_;
    std::vector<NavObstacle> obstacles_;
};

struct NavMeshHit {
    Vector3 position;
    float distance = 0;
};

enum class NavMeshPathStatus { Complete, Partial, Invalid };

struct NavMeshPath {
    std::vector<Vector3> corners;
    NavMeshPathStatus status = NavMeshPathStatus::Invalid;
    float Length() const;
};

class NavMesh {
public:
    ~NavMesh();
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    static ResultOf<std::shared_ptr<NavMesh>> Build(const NavMeshGeometry& geometry,
                                                    const NavMeshBuildSettings& settings = {});

    // The nearest point of the mesh within `maxDistance` (a true radius) of `position`.
    bool SamplePosition(Vector3 position, float maxDistance, NavMeshHit& hit) const;
    // Corners from `from` to `to`, both snapped to the mesh within a few metres. Partial when `to`
    // cannot be reached (the path ends at the reachable point nearest to it).
    bool CalculatePath(Vector3 from, Vector3 to, NavMeshPath& path) const;
    // Walks the surface from `from` towards `to`; false when it gets there unobstructed, else true
    // with `hit` where the walk met the mesh edge.
    bool Raycast(Vector3 from, Vector3 to, NavMeshHit& hit) const;

    int PolygonCount() const;
    const NavMeshBuildSettings& Settings() const { return settings_; }
    eng::Bounds Bounds() const { return bounds_; }
    // Edges of every polygon, for debug drawing.
    void CollectDebugLines(std::vector<DebugLine>& out, Color color = {0.2f, 0.6f, 1.0f, 1.0f}) const;

    dtNavMesh* DetourMesh() const { return mesh_; }
    dtNavMeshQuery* DetourQuery() const { return query_; }

private:
    NavMesh() = default;
    dtNavMesh* mesh_ = nullptr;
    dtNavMeshQuery* query_ = nullptr;
    NavMeshBuildSettings settings_;
    eng::Bounds bounds_;
};

using NavMeshPtr = std::shared_ptr<NavMesh>;

} // namespace eng
