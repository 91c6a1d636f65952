#pragma once
// An enemy's vision cone: a flat fan on the cone's node, cut where walls stop the enemy's sight, and
// the test of which target the enemy sees.
//
// The fan is rebuilt every kRefreshSeconds (from Setup on) from stepCount + 1 rays swept from the
// left edge of the cone to the right (stepCount = viewAngle × meshResolution, halves to even, at least
// 1), cast in one batched query; between two neighbouring rays that disagree (one hits and the other
// does not, or both hit more than edgeDstThreshold apart) a bisection of edgeResolveIterations rays
// finds the obstacle's corner. Vertex 0 is the apex; the others are the view points in the node's
// local space pushed maskCutawayDst along its forward axis, with texture coordinate (m, m), m the
// vertex's distance over ViewRadius (the cone material fades along it). Triangles are (0, i, i + 1):
// clockwise seen from above, so the fan faces up. The buffers are kept, so a rebuild in steady state
// allocates nothing.
//
// Angles are degrees about the vertical axis, 0 along world +Z and 90 along +X. Reach is ViewRadius()
// (viewRadius × the level's enemyVisionFactor) for the rays, the target search and the coordinates.
// Rays ignore trigger volumes; the target search is three-dimensional (its angle and distance include
// height). Colours fade on this renderer's own material instance. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "framework/ui/base.h"
#include "game/enemies/vision_state.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/data/fields.h"
#include "platform/math/color.h"
#include "platform/math/rect.h"
#include "platform/math/vector.h"
#include "platform/physics/physics_world.h"
#include "platform/render/mesh.h"
#include "platform/render/renderer.h"
#include "widgets/motion_curves.h"

namespace Orra {

struct ViewCastInfo {
    bool hit = false;
    eng::Vector3 point; // world
    float dst = 0;
    float angle = 0; // degrees, world yaw

    ViewCastInfo() = default;
    ViewCastInfo(bool hit, eng::Vector3 point, float dst, float angle)
        : hit(hit), point(point), dst(dst), angle(angle) {}
};

struct EdgeInfo {
    eng::Vector3 pointA; // world; zero when that side never moved
    eng::Vector3 pointB;

    EdgeInfo() = default;
    EdgeInfo(eng::Vector3 pointA, eng::Vector3 pointB) : pointA(pointA), pointB(pointB) {}
};

class FieldOfView : public Torvik::Base {
public:
    static constexpr float kRefreshSeconds = 0.05f; // game time between two fan rebuilds
    static constexpr float kFadeSeconds = 1;        // length of a colour change
    static constexpr int kMaxTargets = 32;          // colliders the target search looks at, nearest unordered

    float viewRadius = 3;
    float viewAngle = 60; // full opening, degrees
    eng::Ref<eng::MeshFilter> viewMeshFilter;
    eng::Ref<eng::MeshRenderer> viewMeshRenderer;
    std::shared_ptr<eng::Mesh> viewMesh;
    std::uint32_t targetMask = 0;                    // physics layer bits
    std::uint32_t obstacleMask = 0;                  // physics layer bits
    eng::Ref<Torvik::AutoRotateAlways> rotateAlways; // optional sweep
    float meshResolution = 0.4f;                     // rays per degree
    int edgeResolveIterations = 10;
    float edgeDstThreshold = 1; // metres
    float maskCutawayDst = 0;   // metres
    ENG_FIELDS(viewRadius, viewAngle, viewMeshFilter, viewMeshRenderer, targetMask, obstacleMask, rotateAlways,
               meshResolution, edgeResolveIterations, edgeDstThreshold, maskCutawayDst)

    // Keeps the masks, takes the node's mesh holder and renderer, hands the holder a new mesh "View
    // Mesh" and starts the refresh. Called once, by the vision.
    FieldOfView& Setup(std::uint32_t targetMask, std::uint32_t obstacleMask);

    // Calls `onFind` once: with the node of the first collider of targetMask within ViewRadius, inside
    // half the view angle (strictly) and with no obstacle on the straight line to it, or with null.
    void FindVisibleTarget(const std::function<void(eng::SceneObject*)>& onFind);

    // Fades the cone to the state's colour over kFadeSeconds (Idle, Warning, anything else the
    // attacking colour). Fades are not cancelled: one started during another runs beside it and the
    // later to end sets the colour. Attacking stops the sweep; other states replay it from its rest.
    void ChangeVisionLevel(VisionState newState);

    // Rebuilds the fan now.
    void CreateMesh();
    // For tools: the mesh holder, renderer and mesh as Setup makes them, when missing, then CreateMesh.
    void CreateMeshInspector();

    ViewCastInfo ViewCast(float globalAngle);
    EdgeInfo FindEdge(ViewCastInfo minViewCast, ViewCastInfo maxViewCast);
    // The horizontal unit vector at `angleInDegrees`; a local angle adds the node's world yaw.
    eng::Vector3 DirFromAngle(float angleInDegrees, bool angleIsGlobal) const;
    float ViewRadius() const;

    // The rays across the cone for the current settings (stepCount + 1).
    int RayCount() const;
    // The outline of the last rebuild, world positions from the left edge to the right.
    const std::vector<eng::Vector3>& ViewPoints() const { return viewPoints_; }

private:
    float Yaw() const;
    eng::Routine Refresh();
    eng::Routine Fade(eng::Color target, float duration);
    eng::Material* ConeMaterial();

    std::vector<eng::Ray> rays_;
    std::vector<eng::RaycastHit> hits_;
    std::vector<eng::Vector3> viewPoints_;
    std::vector<eng::Vector3> vertices_;
    std::vector<eng::Vector2> uvs_;
    std::vector<std::uint32_t> triangles_;
    eng::RoutineHandle refresh_;
};

} // namespace Orra
