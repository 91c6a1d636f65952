#pragma once
// Breaks a mesh into convex pieces with physics.
//
// The cut is a Voronoi split of the mesh's convex hull around seed points drawn inside it, so the
// pieces are convex, do not overlap and fill the hull exactly (for a convex mesh, the mesh). The
// count is the requested one unless the mesh is too thin to hold that many distinct seeds. A
// concave mesh breaks as its hull would.
//
// Fracture() builds a pool object holding one object per piece: the piece's mesh (handed to
// `onPiece` so that the caller can give it a renderer), a collider (a convex mesh collider or a box
// around the piece), a rigid body sharing `mass` by volume, on `layer`. It then scatters the pieces
// with an explosion from the original's centre, optionally spins them, and hides, destroys or keeps
// the original. Pieces carry no other components; destroying the pool (a level clean-up) removes them.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/math/mesh_data.h"
#include "platform/physics/rigidbody.h"

namespace eng {

class SceneObject;
class Transform;

enum class FractureOriginal { Hide, Destroy, Keep };

struct FractureSettings {
    int pieces = 8;
    int layer = 0;
    float mass = 1.0f; // kg, shared among the pieces by volume
    bool useGravity = true;
    bool meshColliders = false;         // convex mesh colliders (else a box around each piece)
    float randomAngularVelocity = 0.0f; // each axis uniform in [-v, v], rad/s
    float scatterForce = 0.0f;          // explosion from the original's centre
    float scatterRadius = 2.0f;         // metres
    float scatterUpwards = 0.0f;        // see Rigidbody::AddExplosionForce
    ForceMode scatterMode = ForceMode::Impulse;
    FractureOriginal original = FractureOriginal::Hide;
    std::uint64_t seed = 1;
    Transform* poolParent = nullptr; // where the pool goes (unscaled); null: a root of the scene
    // Called for each piece once its collider and body exist.
    std::function<void(SceneObject& piece, const MeshDataPtr& mesh)> onPiece;
};

struct FracturePiece {
    MeshData mesh;  // in the original mesh's space, centred on `center`
    Vector3 center; // in the original mesh's space
    float volume = 0;
};

struct FractureResult {
    Ref<SceneObject> pool;
    std::vector<SceneObject*> pieces;
    std::vector<MeshDataPtr> meshes;
};

class MeshFracturer {
public:
    // The pieces of `mesh`, without touching any scene. Empty for a mesh without volume.
    static std::vector<FracturePiece> Cut(const MeshData& mesh, int pieces, std::uint64_t seed);
    // Breaks `original` (whose mesh is `mesh`, in its local space) as described in the header comment.
    static FractureResult Fracture(SceneObject& original, const MeshData& mesh, const FractureSettings& settings);
};

} // namespace eng
