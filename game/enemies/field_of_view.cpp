/*
 * Sweeps rays across an enemy's view angle, joins their ends into a fan mesh, and separately
 * searches for a target in sight. Setup starts a routine that repeatedly waits and calls
 * CreateMesh, which casts the rays, has FindEdge refine the gaps between disagreeing neighbours,
 * and uploads the geometry. FindVisibleTarget runs its own overlap and line tests, so detection
 * does not depend on how fresh the mesh is. ChangeVisionLevel touches only the cone's colour and
 * its sweep.
 */
#include "game/enemies/field_of_view.h"

#include <algorithm>
#include <cmath>

#include "game/config/config.h"
#include "game/config/play_info.h"
#include "platform/core/scene_object.h"
#include "platform/core/time.h"
#include "platform/math/mathf.h"
#include "platform/math/matrix4x4.h"
#include "platform/physics/collider.h"

namespace Orra {

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
// More rays than this per refresh are a content error; the fan is capped rather than stalling a frame.
constexpr int kMaxSteps = 720;

// A miss becomes a point at full radius, so every ray contributes to the outline and open
// stretches follow the arc. From the world origin along +Z with radius 3, a miss gives (0, 0, 3)
// and distance 3.
ViewCastInfo FromHit(bool hit, const eng::RaycastHit& h, eng::Vector3 origin, eng::Vector3 dir, float radius,
                     float angle) {
    if (hit) {
        return {true, h.point, h.distance, angle};
    }
    return {false, origin + dir * radius, radius, angle};
}

} // namespace

FieldOfView& FieldOfView::Setup(std::uint32_t newTargetMask, std::uint32_t newObstacleMask) {
    targetMask = newTargetMask;
    obstacleMask = newObstacleMask;
    viewMeshFilter = SceneObject().GetComponent<eng::MeshFilter>();
    viewMeshRenderer = SceneObject().GetComponent<eng::MeshRenderer>();
    viewMesh = std::make_shared<eng::Mesh>();
    viewMesh->name = "View Mesh";
    if (eng::MeshFilter* filter = viewMeshFilter.Get()) {
        filter->mesh = viewMesh;
    }
    // Stopping the earlier routine first keeps a repeated Setup from leaving two refreshes running
    // over the same buffers.
    StopRoutine(refresh_);
    refresh_ = StartRoutine(Refresh());
    return *this;
}

eng::Routine FieldOfView::Refresh() {
    while (true) {
        // The wait comes before the rebuild, so Setup returns with an empty mesh and the first fan
        // follows one interval later.
        co_await eng::WaitForSeconds{kRefreshSeconds};
        CreateMesh();
    }
}

float FieldOfView::ViewRadius() const {
    return viewRadius * PlayInfo::level.enemyVisionFactor;
}

float FieldOfView::Yaw() const {
    // From the forward axis rather than Euler angles, which flip for a node tipped past the vertical.
    const eng::Vector3 forward = Transform().Forward();
    // An exactly vertical forward axis has no heading on the ground plane, so world +Z is used.
    if (forward.x == 0 && forward.z == 0) {
        return 0;
    }
    // Passing x before z measures from +Z towards +X: a forward of (1, 0, 0) gives 90.
    return std::atan2(forward.x, forward.z) * eng::Mathf::Rad2Deg;
}

eng::Vector3 FieldOfView::DirFromAngle(float angleInDegrees, bool angleIsGlobal) const {
    if (!angleIsGlobal) {
        angleInDegrees += Yaw();
    }
    const float radians = angleInDegrees * kDegreesToRadians;
    return {std::sin(radians), 0, std::cos(radians)};
}

int FieldOfView::RayCount() const {
    // Halves go to the even neighbour (the default rounding mode), as the content was tuned with.
    const float raw = std::nearbyint(viewAngle * meshResolution);
    // The default 60 degrees at 0.4 rays per degree gives 24 steps and 25 rays. Clamping happens
    // before the cast because converting an out-of-range float to int is undefined; NaN and
    // infinity fall back to one step. The minimum of 1 also protects CreateMesh's division by the
    // step count.
    const int steps = std::isfinite(raw) ? static_cast<int>(std::clamp(raw, 1.0f, static_cast<float>(kMaxSteps))) : 1;
    return steps + 1;
}

ViewCastInfo FieldOfView::ViewCast(float globalAngle) {
    const eng::Vector3 dir = DirFromAngle(globalAngle, true);
    const eng::Vector3 origin = Transform().Position();
    const float radius = ViewRadius();
    eng::RaycastHit hit;
    eng::PhysicsWorld* physics = eng::PhysicsWorld::Current();
    // Without a physics world this is false, and the cast reads as a clear view to full radius.
    const bool found = physics != nullptr && physics->Raycast(eng::Ray(origin, dir), hit, radius,
                                                              eng::LayerMask{obstacleMask}, eng::QueryTriggers::Ignore);
    return FromHit(found, hit, origin, dir, radius, globalAngle);
}

// Bisects the angle between two rays that disagree. A sample that matches the starting min ray
// moves the min side, any other moves the max side, so both close in on the corner. Each pass
// halves the gap: 2.5 degrees shrinks to about 0.0024 after 10 passes. A side that never moved
// returns zero, and CreateMesh leaves it out because that ray's own point is in the outline
// anyway.
EdgeInfo FieldOfView::FindEdge(ViewCastInfo minViewCast, ViewCastInfo maxViewCast) {
    float minAngle = minViewCast.angle;
    float maxAngle = maxViewCast.angle;
    eng::Vector3 minPoint = eng::Vector3::Zero();
    eng::Vector3 maxPoint = eng::Vector3::Zero();
    for (int i = 0; i < edgeResolveIterations; ++i) {
        const float angle = (minAngle + maxAngle) / 2;
        const ViewCastInfo cast = ViewCast(angle);
        // Always against the ray the search started from, not the last one that moved `min`.
        const bool exceeded = std::fabs(minViewCast.dst - cast.dst) > edgeDstThreshold;
        if (cast.hit == minViewCast.hit && !exceeded) {
            minAngle = angle;
            minPoint = cast.point;
        } else {
            maxAngle = angle;
            maxPoint = cast.point;
        }
    }
    return {minPoint, maxPoint};
}

void FieldOfView::CreateMesh() {
    const int count = RayCount();
    const int steps = count - 1;
    // Dividing by the gaps rather than the rays puts the last ray on the right edge: 60 / 24 is
    // 2.5 degrees, running from yaw - 30 to yaw + 30.
    const float stepAngle = viewAngle / static_cast<float>(steps);
    const float radius = ViewRadius();
    const float first = Yaw() - viewAngle * 0.5f;
    const eng::Vector3 origin = Transform().Position();
    const auto rays = static_cast<std::size_t>(count);

    rays_.resize(rays);
    hits_.resize(rays);
    for (std::size_t i = 0; i < rays; ++i) {
        rays_[i] = eng::Ray(origin, DirFromAngle(first + stepAngle * static_cast<float>(i), true));
    }
    if (eng::PhysicsWorld* physics = eng::PhysicsWorld::Current()) {
        physics->RaycastBatch(rays_, hits_, radius, eng::LayerMask{obstacleMask}, eng::QueryTriggers::Ignore);
    } else {
        // The buffer still holds the previous rebuild's hits; blank entries have no collider and
        // so count as misses.
        std::fill(hits_.begin(), hits_.end(), eng::RaycastHit{});
    }

    viewPoints_.clear();
    // A placeholder only: the i > 0 test below keeps it from being treated as a neighbour.
    ViewCastInfo old(false, eng::Vector3::Zero(), 0, 0);
    for (std::size_t i = 0; i < rays; ++i) {
        const float angle = first + stepAngle * static_cast<float>(i);
        const ViewCastInfo cast =
            FromHit(hits_[i].collider != nullptr, hits_[i], origin, rays_[i].direction, radius, angle);
        // With a threshold of 1, neighbouring hits at 2 and 3.5 form an edge, while hits at 2 and
        // 2.8 do not. Two misses never do.
        const bool edge =
            old.hit != cast.hit || (old.hit && cast.hit && std::fabs(old.dst - cast.dst) > edgeDstThreshold);
        if (i > 0 && edge) {
            const EdgeInfo found = FindEdge(old, cast);
            if (found.pointA != eng::Vector3::Zero()) {
                viewPoints_.push_back(found.pointA);
            }
            if (found.pointB != eng::Vector3::Zero()) {
                viewPoints_.push_back(found.pointB);
            }
        }
        // Corner points go in before this ray's own point, which keeps the outline in
        // left-to-right order; the triangles below rely on that order.
        viewPoints_.push_back(cast.point);
        old = cast;
    }

    const std::size_t n = viewPoints_.size();
    vertices_.resize(n + 1);
    uvs_.resize(n + 1);
    // An outline of n points makes n - 1 triangles around the apex, so 25 points need 72 indices.
    // The test for zero stops the unsigned n - 1 from wrapping round.
    triangles_.resize(n > 0 ? (n - 1) * 3 : 0);
    vertices_[0] = eng::Vector3::Zero();
    uvs_[0] = eng::Vector2{0, 0};
    const eng::Matrix4x4 toLocal = Transform().WorldToLocalMatrix();
    const eng::Vector3 cutaway = eng::Vector3::Forward() * maskCutawayDst;
    for (std::size_t i = 0; i < n; ++i) {
        const eng::Vector3 v = toLocal.MultiplyPoint3x4(viewPoints_[i]) + cutaway;
        // On an unscaled node with no cutaway and radius 3, a wall at 1.5 gives 0.5 and a clear
        // ray gives 1. A zero radius gives 0 instead of dividing by it.
        const float m = radius > 0 ? v.Magnitude() / radius : 0;
        vertices_[i + 1] = v;
        uvs_[i + 1] = eng::Vector2{m, m};
        if (i + 1 < n) {
            triangles_[i * 3] = 0;
            triangles_[i * 3 + 1] = static_cast<std::uint32_t>(i + 1);
            triangles_[i * 3 + 2] = static_cast<std::uint32_t>(i + 2);
        }
    }
    if (viewMesh) {
        viewMesh->SetGeometry(vertices_, triangles_, uvs_);
        viewMesh->RecalculateNormals();
    }
}

void FieldOfView::CreateMeshInspector() {
    // Each part is created only when absent, so repeated calls rebuild the same mesh instead of
    // piling up components.
    if (!viewMeshFilter) {
        eng::MeshFilter* filter = SceneObject().GetComponent<eng::MeshFilter>();
        viewMeshFilter = filter != nullptr ? filter : SceneObject().AddComponent<eng::MeshFilter>();
    }
    if (!viewMeshRenderer) {
        eng::MeshRenderer* renderer = SceneObject().GetComponent<eng::MeshRenderer>();
        viewMeshRenderer = renderer != nullptr ? renderer : SceneObject().AddComponent<eng::MeshRenderer>();
    }
    if (!viewMesh) {
        viewMesh = std::make_shared<eng::Mesh>();
        viewMesh->name = "View Mesh";
        viewMeshFilter.Get()->mesh = viewMesh;
    }
    CreateMesh();
}

void FieldOfView::FindVisibleTarget(const std::function<void(eng::SceneObject*)>& onFind) {
    eng::PhysicsWorld* physics = eng::PhysicsWorld::Current();
    if (physics == nullptr) {
        // The callback still gets its one answer, so a caller need not handle silence as a
        // separate case.
        onFind(nullptr);
        return;
    }
    const eng::Vector3 origin = Transform().Position();
    const eng::Vector3 forward = Transform().Forward();
    eng::Collider* candidates[kMaxTargets];
    const int count = physics->OverlapSphere(origin, ViewRadius(), candidates, eng::LayerMask{targetMask});
    for (int i = 0; i < count; ++i) {
        eng::SceneObject& target = candidates[i]->SceneObject();
        const eng::Vector3 toTarget = target.Transform().Position() - origin;
        const eng::Vector3 dir = toTarget.Normalized();
        // With a 60 degree cone, a target 29 degrees off the axis passes and one at exactly 30 is
        // rejected.
        if (eng::Vector3::Angle(forward, dir) >= viewAngle / 2) {
            continue;
        }
        // Trigger volumes (doors, the elevator, dead zones) on an obstacle layer do not block sight.
        if (!physics->Raycast(eng::Ray(origin, dir), toTarget.Magnitude(), eng::LayerMask{obstacleMask},
                              eng::QueryTriggers::Ignore)) {
            // The first candidate that passes wins, so the overlap's order decides between several
            // visible targets, not their distance.
            onFind(&target);
            return;
        }
    }
    onFind(nullptr);
}

void FieldOfView::ChangeVisionLevel(VisionState newState) {
    const Model::FieldOfViewColor& colors = Config::StaticData().fieldOfViewColors;
    const eng::Color color = newState == VisionState::Idle      ? colors.Idle
                             : newState == VisionState::Warning ? colors.Warning
                                                                : colors.Attacking;
    StartRoutine(Fade(color, kFadeSeconds));
    if (Torvik::AutoRotateAlways* sweep = rotateAlways.Get()) {
        if (newState == VisionState::Attacking) {
            sweep->Stop();
        } else {
            sweep->Play(true);
        }
    }
}

eng::Material* FieldOfView::ConeMaterial() {
    eng::MeshRenderer* renderer = viewMeshRenderer.Get();
    return renderer != nullptr ? renderer->Material() : nullptr;
}

// Both parameters are taken by value, so the routine keeps its own copies across the frames it
// waits through.
eng::Routine FieldOfView::Fade(eng::Color target, float duration) {
    // Each step starts from the colour reached, so the fade eases out. The first step would write the
    // current colour back; it is skipped, so that no material instance is made before the renderer's
    // own Awake has set the authored material.
    float t = 0;
    while (t < duration) {
        if (t > 0) {
            // The material is fetched anew on each step, because the renderer may be gone after a
            // wait.
            if (eng::Material* material = ConeMaterial()) {
                // The weight applies to what remains: at half the duration, one step covers half
                // the difference still left.
                material->SetColor(eng::Color::Lerp(material->Color(), target, t / duration));
            }
        }
        t += eng::Time::DeltaTime();
        co_await eng::NextFrame{};
    }
    // The loop ends without a step of full weight, so the exact target colour is set here.
    if (eng::Material* material = ConeMaterial()) {
        material->SetColor(target);
    }
}

} // namespace Orra
