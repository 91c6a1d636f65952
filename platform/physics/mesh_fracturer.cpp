#include "platform/physics/mesh_fracturer.h"

#include <algorithm>
#include <cmath>

#include <LinearMath/btConvexHullComputer.h>

#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/math/random.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"

namespace eng {

namespace {

constexpr float kEpsilon = 1e-6f;

bool Hull(const std::vector<Vector3>& points, btConvexHullComputer& hull) {
    if (points.size() < 4) {
        return false;
    }
    std::vector<double> coords;
    coords.reserve(points.size() * 3);
    for (const Vector3& p : points) {
        coords.insert(coords.end(), {p.x, p.y, p.z});
    }
    hull.compute(coords.data(), static_cast<int>(3 * sizeof(double)), static_cast<int>(points.size()), 0, 0);
    return hull.faces.size() >= 4;
}

Vector3 At(const btConvexHullComputer& hull, int i) {
    const btVector3& v = hull.vertices[i];
    return {v.x(), v.y(), v.z()};
}

// The face loops of a hull, each as vertex indices.
std::vector<std::vector<int>> Faces(const btConvexHullComputer& hull) {
    std::vector<std::vector<int>> faces;
    for (int f = 0; f < hull.faces.size(); ++f) {
        std::vector<int> loop;
        const btConvexHullComputer::Edge* start = &hull.edges[hull.faces[f]];
        const btConvexHullComputer::Edge* e = start;
        do {
            loop.push_back(e->getSourceVertex());
            e = e->getNextEdgeOfFace();
        } while (e != start && loop.size() <= static_cast<std::size_t>(hull.vertices.size()));
        if (loop.size() >= 3) {
            faces.push_back(std::move(loop));
        }
    }
    return faces;
}

// A convex polytope as its faces, each a convex polygon wound outwards.
using Polygon = std::vector<Vector3>;
using Polytope = std::vector<Polygon>;

// What is left of `poly` on the side n . x <= d, closed by a cap on the plane. Clipping the faces
// themselves (not re-hulling points) keeps every surviving corner exact.
Polytope Clip(const Polytope& poly, Vector3 n, float d) {
    Polytope out;
    std::vector<Vector3> cap;
    auto addCap = [&cap](Vector3 p) {
        for (const Vector3& q : cap) {
            if ((q - p).SqrMagnitude() < 1e-12f) {
                return;
            }
        }
        cap.push_back(p);
    };
    for (const Polygon& face : poly) {
        Polygon kept;
        for (std::size_t i = 0; i < face.size(); ++i) {
            const Vector3 a = face[i], b = face[(i + 1) % face.size()];
            const float da = Vector3::Dot(n, a) - d, db = Vector3::Dot(n, b) - d;
            if (da <= 0) {
                kept.push_back(a);
                if (da == 0) {
                    addCap(a);
                }
            }
            if ((da < 0 && db > 0) || (da > 0 && db < 0)) {
                const Vector3 p = a + (b - a) * (da / (da - db));
                kept.push_back(p);
                addCap(p);
            }
        }
        if (kept.size() >= 3) {
            out.push_back(std::move(kept));
        }
    }
    if (cap.size() >= 3) {
        Vector3 c = Vector3::Zero();
        for (const Vector3& p : cap) {
            c = c + p;
        }
        c = c * (1.0f / static_cast<float>(cap.size()));
        const Vector3 nn = n.Normalized();
        Vector3 u = Vector3::Cross(nn, std::fabs(nn.x) < 0.9f ? Vector3::Right() : Vector3::Up()).Normalized();
        const Vector3 v = Vector3::Cross(nn, u);
        // Increasing angle in (u, v) winds the cap so that its normal is +n, outwards.
        std::sort(cap.begin(), cap.end(), [&](Vector3 a, Vector3 b) {
            return std::atan2(Vector3::Dot(a - c, v), Vector3::Dot(a - c, u)) <
                   std::atan2(Vector3::Dot(b - c, v), Vector3::Dot(b - c, u));
        });
        out.push_back(std::move(cap));
    }
    return out;
}

// The faces of the hull of `mesh`, with the mesh's own vertex positions.
Polytope HullOf(const MeshData& mesh) {
    btConvexHullComputer hull;
    if (!Hull(mesh.vertices, hull)) {
        return {};
    }
    Vector3 centroid = Vector3::Zero();
    for (int i = 0; i < hull.vertices.size(); ++i) {
        centroid = centroid + At(hull, i);
    }
    centroid = centroid * (1.0f / static_cast<float>(hull.vertices.size()));
    Polytope poly;
    for (const std::vector<int>& loop : Faces(hull)) {
        Polygon face;
        for (int index : loop) {
            face.push_back(mesh.vertices[static_cast<std::size_t>(hull.original_vertex_index[index])]);
        }
        Vector3 normal = Vector3::Zero();
        Vector3 center = Vector3::Zero();
        for (std::size_t i = 0; i < face.size(); ++i) {
            normal = normal + Vector3::Cross(face[i] - centroid, face[(i + 1) % face.size()] - centroid);
            center = center + face[i];
        }
        if (Vector3::Dot(normal, center - centroid * static_cast<float>(face.size())) < 0) {
            std::reverse(face.begin(), face.end());
        }
        poly.push_back(std::move(face));
    }
    return poly;
}

bool Inside(const Polytope& poly, Vector3 p) {
    for (const Polygon& face : poly) {
        const Vector3 n = Vector3::Cross(face[1] - face[0], face[2] - face[0]);
        if (Vector3::Dot(n, p - face[0]) >= 0) {
            return false;
        }
    }
    return true;
}

// A closed mesh of the polytope: flat faces, UVs projected per face.
MeshData MeshOf(const Polytope& poly) {
    MeshData m;
    for (const Polygon& face : poly) {
        Vector3 normal = Vector3::Zero();
        for (std::size_t i = 1; i + 1 < face.size(); ++i) {
            normal = normal + Vector3::Cross(face[i] - face[0], face[i + 1] - face[0]);
        }
        if (normal.SqrMagnitude() < 1e-14f) {
            continue; // a sliver with no area
        }
        normal = normal.Normalized();
        const Vector3 an{std::fabs(normal.x), std::fabs(normal.y), std::fabs(normal.z)};
        const int drop = an.x >= an.y && an.x >= an.z ? 0 : (an.y >= an.z ? 1 : 2);
        const auto base = static_cast<std::uint32_t>(m.vertices.size());
        for (const Vector3& p : face) {
            m.vertices.push_back(p);
            m.normals.push_back(normal);
            m.uvs.push_back(drop == 0 ? Vector2{p.z, p.y} : (drop == 1 ? Vector2{p.x, p.z} : Vector2{p.x, p.y}));
        }
        for (std::uint32_t i = 1; i + 1 < face.size(); ++i) {
            m.triangles.insert(m.triangles.end(), {base, base + i, base + i + 1});
        }
    }
    return m;
}

} // namespace

std::vector<FracturePiece> MeshFracturer::Cut(const MeshData& mesh, int pieces, std::uint64_t seed) {
    std::vector<FracturePiece> out;
    if (!mesh.IsValid()) {
        return out;
    }
    const Polytope hull = HullOf(mesh);
    if (hull.size() < 4) {
        return out;
    }
    const Bounds b = mesh.Bounds();
    // Seeds inside the hull (rejection from its box), pairwise distinct.
    Random rng(seed);
    std::vector<Vector3> seeds;
    const int want = std::max(1, pieces);
    for (int attempt = 0; attempt < want * 200 && static_cast<int>(seeds.size()) < want; ++attempt) {
        const Vector3 p{rng.Range(b.Min().x, b.Max().x), rng.Range(b.Min().y, b.Max().y),
                        rng.Range(b.Min().z, b.Max().z)};
        const bool distinct =
            std::all_of(seeds.begin(), seeds.end(), [&](Vector3 s) { return (s - p).SqrMagnitude() > 1e-6f; });
        if (distinct && Inside(hull, p)) {
            seeds.push_back(p);
        }
    }
    if (seeds.empty()) {
        seeds.push_back(b.center);
    }
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        Polytope cell = hull;
        for (std::size_t j = 0; j < seeds.size() && cell.size() >= 4; ++j) {
            if (i != j) {
                // Keep the half nearer to seed i.
                const Vector3 n = seeds[j] - seeds[i];
                cell = Clip(cell, n, Vector3::Dot(n, (seeds[i] + seeds[j]) * 0.5f));
            }
        }
        MeshData piece = MeshOf(cell);
        const float volume = piece.Volume();
        if (piece.empty() || volume <= kEpsilon) {
            continue;
        }
        Vector3 center = Vector3::Zero();
        for (const Vector3& v : piece.vertices) {
            center = center + v;
        }
        center = center * (1.0f / static_cast<float>(piece.vertices.size()));
        for (Vector3& v : piece.vertices) {
            v = v - center;
        }
        out.push_back({std::move(piece), center, volume});
    }
    return out;
}

FractureResult MeshFracturer::Fracture(SceneObject& original, const MeshData& mesh, const FractureSettings& s) {
    FractureResult result;
    std::vector<FracturePiece> cut = Cut(mesh, s.pieces, s.seed);
    if (cut.empty()) {
        return result;
    }
    World& world = original.World();
    const Transform& from = original.Transform();
    SceneObject* pool = world.CreateObject(original.Name() + " (pieces)", s.poolParent);
    pool->SetLayer(s.layer);
    result.pool = pool;
    float total = 0;
    for (const FracturePiece& p : cut) {
        total += p.volume;
    }
    const Vector3 centre = from.Position();
    const Quaternion rotation = from.Rotation();
    const Vector3 scale = from.LossyScale();
    Random rng(s.seed ^ 0x9E3779B97F4A7C15ull);
    int index = 0;
    for (FracturePiece& p : cut) {
        SceneObject* piece =
            world.CreateObject(original.Name() + " piece " + std::to_string(index++), &pool->Transform());
        piece->SetLayer(s.layer);
        piece->Transform().SetPositionAndRotation(from.TransformPoint(p.center), rotation);
        piece->Transform().SetLocalScale(scale);
        auto meshPtr = std::make_shared<MeshData>(std::move(p.mesh));
        if (s.meshColliders) {
            piece->AddComponent<MeshCollider>(meshPtr, MeshCollider::Settings{true});
        } else {
            const Bounds bounds = meshPtr->Bounds();
            ColliderSettings common;
            common.center = bounds.center;
            piece->AddComponent<BoxCollider>(BoxCollider::Settings{bounds.Size()}, common);
        }
        Rigidbody::SettingsType body;
        body.mass = std::max(s.mass * p.volume / total, 1e-4f);
        body.useGravity = s.useGravity;
        Rigidbody* rb = piece->AddComponent<Rigidbody>(body);
        if (s.randomAngularVelocity > 0) {
            const float v = s.randomAngularVelocity;
            rb->SetAngularVelocity({rng.Range(-v, v), rng.Range(-v, v), rng.Range(-v, v)});
        }
        if (s.scatterForce != 0) {
            rb->AddExplosionForce(s.scatterForce, centre, s.scatterRadius, s.scatterUpwards, s.scatterMode);
        }
        if (s.onPiece) {
            s.onPiece(*piece, meshPtr);
        }
        result.pieces.push_back(piece);
        result.meshes.push_back(std::move(meshPtr));
    }
    switch (s.original) {
    case FractureOriginal::Hide:
        original.SetActive(false);
        break;
    case FractureOriginal::Destroy:
        world.Destroy(&original);
        break;
    case FractureOriginal::Keep:
        break;
    }
    return result;
}

} // namespace eng
