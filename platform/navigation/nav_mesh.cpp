#include "platform/navigation/nav_mesh.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <numbers>

#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshBuilder.h>
#include <recastnavigation/DetourNavMeshQuery.h>
#include <recastnavigation/Recast.h>

#include "platform/core/scene_object.h"
#include "platform/core/world.h"

namespace eng {

namespace {

constexpr int kMaxPathPolys = 512;
constexpr unsigned short kWalkableFlag = 1;

Vector3 Abs(Vector3 v) {
    return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
}

// A closed surface around `center`: rings of a sphere whose upper and lower halves are pushed apart
// by `stretch` along Y (a capsule) before `place` puts it in the world.
void AddRoundSolid(NavMeshGeometry& g, float radius, float stretch, const Matrix4x4& place) {
    constexpr int kRings = 6, kSegments = 10;
    auto point = [&](int ring, int seg) {
        const float theta = std::numbers::pi_v<float> * static_cast<float>(ring) / kRings;
        const float phi = 2 * std::numbers::pi_v<float> * static_cast<float>(seg) / kSegments;
        Vector3 p{radius * std::sin(theta) * std::cos(phi), radius * std::cos(theta),
                  radius * std::sin(theta) * std::sin(phi)};
        p.y += ring * 2 <= kRings ? stretch : -stretch;
        return p;
    };
    const Vector3 center = place.MultiplyPoint3x4(Vector3::Zero());
    auto add = [&](Vector3 a, Vector3 b, Vector3 c) {
        a = place.MultiplyPoint3x4(a);
        b = place.MultiplyPoint3x4(b);
        c = place.MultiplyPoint3x4(c);
        // Outward winding whatever the ring order.
        if (Vector3::Dot(Vector3::Cross(b - a, c - a), (a + b + c) * (1.0f / 3) - center) < 0) {
            std::swap(b, c);
        }
        g.AddTriangle(a, b, c);
    };
    for (int r = 0; r < kRings; ++r) {
        for (int s = 0; s < kSegments; ++s) {
            const Vector3 a = point(r, s), b = point(r + 1, s), c = point(r + 1, s + 1), d = point(r, s + 1);
            if (r != 0) {
                add(a, b, d);
            }
            if (r != kRings - 1) {
                add(b, c, d);
            }
        }
    }
}

} // namespace

// ----------------------------------------------------------------------------------------------
// Obstacles and geometry

bool NavObstacle::Contains(Vector3 p, float margin) const {
    const Vector3 local = Quaternion::Inverse(rotation) * (p - center);
    switch (shape) {
    case Shape::Box:
        return std::fabs(local.x) < halfExtents.x - margin && std::fabs(local.y) < halfExtents.y - margin &&
               std::fabs(local.z) < halfExtents.z - margin;
    case Shape::Sphere:
        return local.Magnitude() < radius - margin;
    case Shape::Capsule: {
        Vector3 onAxis = Vector3::Zero();
        onAxis[axis] = std::clamp(local[axis], -halfHeight, halfHeight);
        return (local - onAxis).Magnitude() < radius - margin;
    }
    }
    return false;
}

Bounds NavObstacle::Bounds() const {
    Vector3 local;
    switch (shape) {
    case Shape::Box:
        local = halfExtents;
        break;
    case Shape::Sphere:
        return {center, Vector3::One() * radius};
    case Shape::Capsule:
        local = Vector3::One() * radius;
        local[axis] += halfHeight;
        break;
    }
    // Extents of the rotated box: the absolute rotation matrix applied to the local extents.
    const Vector3 ex = Abs(rotation * Vector3{local.x, 0, 0}) + Abs(rotation * Vector3{0, local.y, 0}) +
                       Abs(rotation * Vector3{0, 0, local.z});
    return {center, ex};
}

void NavMeshGeometry::AddTriangle(Vector3 a, Vector3 b, Vector3 c) {
    const int base = static_cast<int>(vertices_.size() / 3);
    for (const Vector3& v : {a, b, c}) {
        vertices_.insert(vertices_.end(), {v.x, v.y, v.z});
    }
    triangles_.insert(triangles_.end(), {base, base + 1, base + 2});
}

void NavMeshGeometry::AddMesh(const MeshData& mesh, const Matrix4x4& localToWorld) {
    if (!mesh.IsValid()) {
        return;
    }
    const int base = static_cast<int>(vertices_.size() / 3);
    for (const Vector3& v : mesh.vertices) {
        const Vector3 w = localToWorld.MultiplyPoint3x4(v);
        vertices_.insert(vertices_.end(), {w.x, w.y, w.z});
    }
    for (std::uint32_t i : mesh.triangles) {
        triangles_.push_back(base + static_cast<int>(i));
    }
}

void NavMeshGeometry::AddBox(Vector3 center, Vector3 size, Quaternion rotation) {
    AddMesh(MeshData::Box(size), Matrix4x4::TRS(center, rotation, Vector3::One()));
    NavObstacle o;
    o.shape = NavObstacle::Shape::Box;
    o.center = center;
    o.rotation = rotation;
    o.halfExtents = Abs(size) * 0.5f;
    obstacles_.push_back(o);
}

void NavMeshGeometry::AddObstacle(const NavObstacle& obstacle) {
    obstacles_.push_back(obstacle);
}

void NavMeshGeometry::AddColliders(const World& world, const Transform* root, LayerMask mask) {
    auto visit = [&](SceneObject& o) {
        if (!mask.Contains(o.Layer())) {
            return true;
        }
        for (Collider* c : o.GetComponents<Collider>()) {
            if (!c->IsActiveAndEnabled() || c->IsTrigger()) {
                continue;
            }
            const Transform& t = c->Transform();
            const Vector3 scale = Abs(t.LossyScale());
            const Vector3 center = t.TransformPoint(c->Center());
            const Quaternion rotation = t.Rotation();
            if (auto* box = dynamic_cast<BoxCollider*>(c)) {
                AddBox(center, Vector3::Scale(Abs(box->Size()), scale), rotation);
            } else if (auto* sphere = dynamic_cast<SphereCollider*>(c)) {
                NavObstacle ob;
                ob.shape = NavObstacle::Shape::Sphere;
                ob.center = center;
                ob.radius = sphere->Radius() * std::max({scale.x, scale.y, scale.z});
                AddRoundSolid(*this, ob.radius, 0, Matrix4x4::TRS(center, rotation, Vector3::One()));
                obstacles_.push_back(ob);
            } else if (auto* capsule = dynamic_cast<CapsuleCollider*>(c)) {
                NavObstacle ob;
                ob.shape = NavObstacle::Shape::Capsule;
                ob.axis = std::clamp(capsule->Direction(), 0, 2);
                ob.center = center;
                ob.rotation = rotation;
                const float across = ob.axis == 1
                                         ? std::max(scale.x, scale.z)
                                         : (ob.axis == 0 ? std::max(scale.y, scale.z) : std::max(scale.x, scale.y));
                ob.radius = capsule->Radius() * across;
                ob.halfHeight = std::max(capsule->Height() * scale[ob.axis] * 0.5f - ob.radius, 0.0f);
                // The round solid is built along Y; turn Y onto the capsule's axis.
                Quaternion toAxis = Quaternion::Identity();
                if (ob.axis == 0) {
                    toAxis = Quaternion::Euler(0, 0, 90);
                } else if (ob.axis == 2) {
                    toAxis = Quaternion::Euler(90, 0, 0);
                }
                AddRoundSolid(*this, ob.radius, ob.halfHeight,
                              Matrix4x4::TRS(center, rotation * toAxis, Vector3::One()));
                obstacles_.push_back(ob);
            } else if (auto* mesh = dynamic_cast<MeshCollider*>(c); mesh != nullptr && mesh->Mesh() != nullptr) {
                const Matrix4x4 place =
                    t.LocalToWorldMatrix() * Matrix4x4::TRS(c->Center(), Quaternion::Identity(), Vector3::One());
                AddMesh(*mesh->Mesh(), place);
                if (mesh->Convex()) {
                    const eng::Bounds b = mesh->Mesh()->Bounds();
                    NavObstacle ob;
                    ob.center = t.TransformPoint(c->Center() + b.center);
                    ob.rotation = rotation;
                    ob.halfExtents = Vector3::Scale(b.extents, scale);
                    obstacles_.push_back(ob);
                }
            }
        }
        return true;
    };
    if (root == nullptr) {
        world.VisitObjects(false, visit);
        return;
    }
    std::function<void(SceneObject&)> walk = [&](SceneObject& o) {
        if (!o.ActiveInHierarchy()) {
            return;
        }
        visit(o);
        for (const auto& child : o.Children()) {
            walk(*child);
        }
    };
    walk(root->SceneObject());
}

Bounds NavMeshGeometry::Bounds() const {
    if (vertices_.empty()) {
        return {};
    }
    Vector3 lo{vertices_[0], vertices_[1], vertices_[2]}, hi = lo;
    for (std::size_t i = 0; i + 2 < vertices_.size(); i += 3) {
        const Vector3 v{vertices_[i], vertices_[i + 1], vertices_[i + 2]};
        lo = Vector3::Min(lo, v);
        hi = Vector3::Max(hi, v);
    }
    return Bounds::FromMinMax(lo, hi);
}

float NavMeshPath::Length() const {
    float sum = 0;
    for (std::size_t i = 1; i < corners.size(); ++i) {
        sum += Vector3::Distance(corners[i - 1], corners[i]);
    }
    return sum;
}

// ----------------------------------------------------------------------------------------------
// Baking

NavMesh::~NavMesh() {
    dtFreeNavMeshQuery(query_);
    dtFreeNavMesh(mesh_);
}

namespace {

struct RecastWork {
    rcHeightfield* solid = nullptr;
    rcCompactHeightfield* compact = nullptr;
    rcContourSet* contours = nullptr;
    rcPolyMesh* poly = nullptr;
    rcPolyMeshDetail* detail = nullptr;
    ~RecastWork() {
        rcFreeHeightField(solid);
        rcFreeCompactHeightfield(compact);
        rcFreeContourSet(contours);
        rcFreePolyMesh(poly);
        rcFreePolyMeshDetail(detail);
    }
};

// Makes every span whose surface lies inside an obstacle unwalkable. The test point sits one cell
// above the surface, so the top of a volume stays walkable while floors it encloses do not.
void MarkObstacles(const std::vector<NavObstacle>& obstacles, rcCompactHeightfield& chf) {
    const float cs = chf.cs, ch = chf.ch;
    for (const NavObstacle& o : obstacles) {
        const Bounds b = o.Bounds();
        const int x0 = std::max(0, static_cast<int>(std::floor((b.Min().x - chf.bmin[0]) / cs)));
        const int z0 = std::max(0, static_cast<int>(std::floor((b.Min().z - chf.bmin[2]) / cs)));
        const int x1 = std::min(chf.width - 1, static_cast<int>(std::floor((b.Max().x - chf.bmin[0]) / cs)));
        const int z1 = std::min(chf.height - 1, static_cast<int>(std::floor((b.Max().z - chf.bmin[2]) / cs)));
        for (int z = z0; z <= z1; ++z) {
            for (int x = x0; x <= x1; ++x) {
                const rcCompactCell& cell = chf.cells[x + z * chf.width];
                for (unsigned i = cell.index, n = cell.index + cell.count; i < n; ++i) {
                    if (chf.areas[i] == RC_NULL_AREA) {
                        continue;
                    }
                    const Vector3 p{chf.bmin[0] + (static_cast<float>(x) + 0.5f) * cs,
                                    chf.bmin[1] + static_cast<float>(chf.spans[i].y + 1) * ch,
                                    chf.bmin[2] + (static_cast<float>(z) + 0.5f) * cs};
                    if (o.Contains(p, 0)) {
                        chf.areas[i] = RC_NULL_AREA;
                    }
                }
            }
        }
    }
}

} // namespace

ResultOf<std::shared_ptr<NavMesh>> NavMesh::Build(const NavMeshGeometry& geometry, const NavMeshBuildSettings& s) {
    using R = ResultOf<std::shared_ptr<NavMesh>>;
    if (geometry.empty()) {
        return R::Fail("navigation bake: no geometry");
    }
    if (s.cellSize <= 0 || s.cellHeight <= 0 || s.agentHeight <= 0) {
        return R::Fail("navigation bake: cell size, cell height and agent height must be positive");
    }
    const float* verts = geometry.Vertices().data();
    const int nverts = static_cast<int>(geometry.Vertices().size() / 3);
    const int* tris = geometry.Triangles().data();
    const int ntris = static_cast<int>(geometry.Triangles().size() / 3);

    rcConfig cfg{};
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.maxSlope;
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / s.cellHeight));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentClimb / s.cellHeight));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / s.cellSize));
    cfg.maxEdgeLen = static_cast<int>(s.edgeMaxLength / s.cellSize);
    cfg.maxSimplificationError = s.edgeMaxError;
    cfg.minRegionArea = static_cast<int>(s.minRegionArea * s.minRegionArea);
    cfg.mergeRegionArea = static_cast<int>(s.mergeRegionArea * s.mergeRegionArea);
    cfg.maxVertsPerPoly = 6;
    cfg.detailSampleDist = s.detailSampleDistance < 0.9f ? 0 : s.cellSize * s.detailSampleDistance;
    cfg.detailSampleMaxError = s.cellHeight * s.detailSampleMaxError;
    rcCalcBounds(verts, nverts, cfg.bmin, cfg.bmax);
    // A margin of two cells: geometry that is flat in X or Z must not give an empty grid.
    for (int axis : {0, 2}) {
        cfg.bmin[axis] -= 2 * cfg.cs;
        cfg.bmax[axis] += 2 * cfg.cs;
    }
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    if (static_cast<long>(cfg.width) * cfg.height > 4000L * 4000L) {
        return R::Fail("navigation bake: the level is too large for one tile at this cell size");
    }

    rcContext ctx(false);
    RecastWork w;
    w.solid = rcAllocHeightfield();
    if (w.solid == nullptr ||
        !rcCreateHeightfield(&ctx, *w.solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch)) {
        return R::Fail("navigation bake: out of memory for the height field");
    }
    std::vector<unsigned char> areas(static_cast<std::size_t>(ntris), 0);
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts, nverts, tris, ntris, areas.data());
    if (!rcRasterizeTriangles(&ctx, verts, nverts, tris, areas.data(), ntris, *w.solid, cfg.walkableClimb)) {
        return R::Fail("navigation bake: rasterising failed");
    }
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *w.solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *w.solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *w.solid);

    w.compact = rcAllocCompactHeightfield();
    if (w.compact == nullptr ||
        !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *w.solid, *w.compact)) {
        return R::Fail("navigation bake: compacting the height field failed");
    }
    // Before erosion, so that the walkable area also keeps the agent radius from obstacle volumes.
    MarkObstacles(geometry.Obstacles(), *w.compact);
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *w.compact) || !rcBuildDistanceField(&ctx, *w.compact) ||
        !rcBuildRegions(&ctx, *w.compact, 0, cfg.minRegionArea, cfg.mergeRegionArea)) {
        return R::Fail("navigation bake: building regions failed");
    }
    w.contours = rcAllocContourSet();
    if (w.contours == nullptr ||
        !rcBuildContours(&ctx, *w.compact, cfg.maxSimplificationError, cfg.maxEdgeLen, *w.contours)) {
        return R::Fail("navigation bake: building contours failed");
    }
    w.poly = rcAllocPolyMesh();
    if (w.poly == nullptr || !rcBuildPolyMesh(&ctx, *w.contours, cfg.maxVertsPerPoly, *w.poly)) {
        return R::Fail("navigation bake: building polygons failed");
    }
    w.detail = rcAllocPolyMeshDetail();
    if (w.detail == nullptr ||
        !rcBuildPolyMeshDetail(&ctx, *w.poly, *w.compact, cfg.detailSampleDist, cfg.detailSampleMaxError, *w.detail)) {
        return R::Fail("navigation bake: building the detail mesh failed");
    }
    if (w.poly->npolys == 0) {
        return R::Fail("navigation bake: nothing is walkable");
    }
    if (w.poly->nverts >= 0xffff) {
        return R::Fail("navigation bake: too many vertices for one tile");
    }
    for (int i = 0; i < w.poly->npolys; ++i) {
        // Detour skips polygons without flags.
        w.poly->flags[i] = w.poly->areas[i] == RC_WALKABLE_AREA ? kWalkableFlag : 0;
    }

    dtNavMeshCreateParams params{};
    params.verts = w.poly->verts;
    params.vertCount = w.poly->nverts;
    params.polys = w.poly->polys;
    params.polyAreas = w.poly->areas;
    params.polyFlags = w.poly->flags;
    params.polyCount = w.poly->npolys;
    params.nvp = w.poly->nvp;
    params.detailMeshes = w.detail->meshes;
    params.detailVerts = w.detail->verts;
    params.detailVertsCount = w.detail->nverts;
    params.detailTris = w.detail->tris;
    params.detailTriCount = w.detail->ntris;
    params.walkableHeight = s.agentHeight;
    params.walkableRadius = s.agentRadius;
    params.walkableClimb = s.agentClimb;
    rcVcopy(params.bmin, w.poly->bmin);
    rcVcopy(params.bmax, w.poly->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&params, &data, &size)) {
        return R::Fail("navigation bake: creating the navigation data failed");
    }
    std::shared_ptr<NavMesh> nav(new NavMesh());
    nav->settings_ = s;
    nav->bounds_ = Bounds::FromMinMax({cfg.bmin[0], cfg.bmin[1], cfg.bmin[2]}, {cfg.bmax[0], cfg.bmax[1], cfg.bmax[2]});
    nav->mesh_ = dtAllocNavMesh();
    if (nav->mesh_ == nullptr || dtStatusFailed(nav->mesh_->init(data, size, DT_TILE_FREE_DATA))) {
        dtFree(data);
        return R::Fail("navigation bake: initialising the navigation mesh failed");
    }
    nav->query_ = dtAllocNavMeshQuery();
    if (nav->query_ == nullptr || dtStatusFailed(nav->query_->init(nav->mesh_, 2048))) {
        return R::Fail("navigation bake: initialising the query failed");
    }
    return nav;
}

// ----------------------------------------------------------------------------------------------
// Queries

bool NavMesh::SamplePosition(Vector3 position, float maxDistance, NavMeshHit& hit) const {
    if (maxDistance <= 0) {
        return false;
    }
    dtQueryFilter filter;
    const float center[3] = {position.x, position.y, position.z};
    const float extents[3] = {maxDistance, maxDistance, maxDistance};
    dtPolyRef ref = 0;
    float nearest[3];
    if (dtStatusFailed(query_->findNearestPoly(center, extents, &filter, &ref, nearest)) || ref == 0) {
        return false;
    }
    const Vector3 p{nearest[0], nearest[1], nearest[2]};
    const float d = Vector3::Distance(p, position);
    // Detour searches a box; the corners of the box lie beyond the radius.
    if (d > maxDistance) {
        return false;
    }
    hit.position = p;
    hit.distance = d;
    return true;
}

bool NavMesh::CalculatePath(Vector3 from, Vector3 to, NavMeshPath& path) const {
    path.corners.clear();
    path.status = NavMeshPathStatus::Invalid;
    dtQueryFilter filter;
    const float extents[3] = {2, 4, 2};
    const float start[3] = {from.x, from.y, from.z};
    const float end[3] = {to.x, to.y, to.z};
    dtPolyRef startRef = 0, endRef = 0;
    float startPos[3], endPos[3];
    query_->findNearestPoly(start, extents, &filter, &startRef, startPos);
    query_->findNearestPoly(end, extents, &filter, &endRef, endPos);
    if (startRef == 0 || endRef == 0) {
        return false;
    }
    dtPolyRef polys[kMaxPathPolys];
    int npolys = 0;
    if (dtStatusFailed(query_->findPath(startRef, endRef, startPos, endPos, &filter, polys, &npolys, kMaxPathPolys)) ||
        npolys == 0) {
        return false;
    }
    float target[3] = {endPos[0], endPos[1], endPos[2]};
    const bool complete = polys[npolys - 1] == endRef;
    if (!complete) {
        query_->closestPointOnPoly(polys[npolys - 1], endPos, target, nullptr);
    }
    float corners[kMaxPathPolys * 3];
    int ncorners = 0;
    if (dtStatusFailed(query_->findStraightPath(startPos, target, polys, npolys, corners, nullptr, nullptr, &ncorners,
                                                kMaxPathPolys))) {
        return false;
    }
    for (int i = 0; i < ncorners; ++i) {
        const float* c = &corners[static_cast<std::size_t>(i) * 3];
        path.corners.push_back({c[0], c[1], c[2]});
    }
    path.status = complete ? NavMeshPathStatus::Complete : NavMeshPathStatus::Partial;
    return true;
}

bool NavMesh::Raycast(Vector3 from, Vector3 to, NavMeshHit& hit) const {
    dtQueryFilter filter;
    const float extents[3] = {2, 4, 2};
    const float start[3] = {from.x, from.y, from.z};
    dtPolyRef startRef = 0;
    float startPos[3];
    query_->findNearestPoly(start, extents, &filter, &startRef, startPos);
    if (startRef == 0) {
        hit.position = from;
        hit.distance = 0;
        return true;
    }
    const float end[3] = {to.x, to.y, to.z};
    float t = 0, normal[3];
    dtPolyRef polys[kMaxPathPolys];
    int npolys = 0;
    query_->raycast(startRef, startPos, end, &filter, &t, normal, polys, &npolys, kMaxPathPolys);
    if (t == FLT_MAX) {
        return false;
    }
    const Vector3 s{startPos[0], startPos[1], startPos[2]};
    hit.position = s + (to - s) * t;
    hit.distance = Vector3::Distance(s, hit.position);
    return true;
}

int NavMesh::PolygonCount() const {
    int n = 0;
    const dtNavMesh* m = mesh_;
    for (int i = 0; i < m->getMaxTiles(); ++i) {
        const dtMeshTile* tile = m->getTile(i);
        if (tile != nullptr && tile->header != nullptr) {
            n += tile->header->polyCount;
        }
    }
    return n;
}

void NavMesh::CollectDebugLines(std::vector<DebugLine>& out, Color color) const {
    const dtNavMesh* m = mesh_;
    for (int i = 0; i < m->getMaxTiles(); ++i) {
        const dtMeshTile* tile = m->getTile(i);
        if (tile == nullptr || tile->header == nullptr) {
            continue;
        }
        for (int p = 0; p < tile->header->polyCount; ++p) {
            const dtPoly& poly = tile->polys[p];
            for (int v = 0; v < poly.vertCount; ++v) {
                const float* a = &tile->verts[static_cast<std::size_t>(poly.verts[v]) * 3];
                const float* b = &tile->verts[static_cast<std::size_t>(poly.verts[(v + 1) % poly.vertCount]) * 3];
                out.push_back({{a[0], a[1], a[2]}, {b[0], b[1], b[2]}, color});
            }
        }
    }
}

} // namespace eng
