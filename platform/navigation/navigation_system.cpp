#include "platform/navigation/navigation_system.h"

#include <algorithm>

#include <recastnavigation/DetourCommon.h>
#include <recastnavigation/DetourCrowd.h>
#include <recastnavigation/DetourNavMesh.h>

#include "platform/base/log.h"
#include "platform/core/scene_object.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/navigation/nav_mesh_surface.h"

namespace eng {

namespace {
std::vector<NavigationSystem*>& Registry() {
    static std::vector<NavigationSystem*> systems; // main thread only
    return systems;
}
void FreeCrowd(dtCrowd* crowd) {
    dtFreeCrowd(crowd);
}
// An agent this close to its destination (and allowed to stop that close) is put exactly on it.
constexpr float kSettleDistance = 0.02f;
} // namespace

NavigationSystem::NavigationSystem(eng::World& world, NavigationSettings settings)
    : world_(world), settings_(settings), crowd_(nullptr, &FreeCrowd) {
    Registry().push_back(this);
    world_.AddSystem(this, settings_.systemOrder);
    world_.VisitObjects(false, [this](SceneObject& o) {
        for (NavMeshSurface* s : o.GetComponents<NavMeshSurface>()) {
            if (s->IsActiveAndEnabled() && s->system_ == nullptr) {
                AddSurface(s);
            }
        }
        for (NavMeshAgent* a : o.GetComponents<NavMeshAgent>()) {
            if (a->IsActiveAndEnabled() && a->system_ == nullptr) {
                AddAgent(a);
            }
        }
        return true;
    });
}

NavigationSystem::~NavigationSystem() {
    world_.RemoveSystem(this);
    std::erase(Registry(), this);
    for (NavMeshAgent* a : agents_) {
        a->system_ = nullptr;
        a->index_ = -1;
    }
    for (NavMeshSurface* s : surfaces_) {
        s->system_ = nullptr;
    }
}

NavigationSystem* NavigationSystem::Of(const eng::World& world) {
    for (NavigationSystem* s : Registry()) {
        if (&s->world_ == &world) {
            return s;
        }
    }
    return nullptr;
}

NavigationSystem* NavigationSystem::Current() {
    return World::HasCurrent() ? Of(World::Current()) : nullptr;
}

void NavigationSystem::SetNavMesh(NavMeshPtr mesh) {
    UseMesh(std::move(mesh));
}

void NavigationSystem::UseMesh(NavMeshPtr mesh) {
    if (mesh == mesh_) {
        return;
    }
    for (NavMeshAgent* a : agents_) {
        Unplace(a);
    }
    crowd_.reset();
    mesh_ = std::move(mesh);
    if (mesh_ == nullptr) {
        return;
    }
    crowd_.reset(dtAllocCrowd());
    if (!crowd_->init(settings_.maxAgents, settings_.maxAgentRadius, mesh_->DetourMesh())) {
        Log::Error("navigation: the crowd could not be set up");
        crowd_.reset();
        return;
    }
    // Adaptive avoidance sampling, 3 rings of 5 directions refined twice: 32 samples per agent and
    // step. Finer sampling (7 directions, 3 refinements: 66 samples) costs about twice as much for
    // 50 walking agents.
    dtObstacleAvoidanceParams params = *crowd_->getObstacleAvoidanceParams(0);
    params.adaptiveDivs = 5;
    params.adaptiveRings = 3;
    params.adaptiveDepth = 2;
    crowd_->setObstacleAvoidanceParams(0, &params);
    for (NavMeshAgent* a : agents_) {
        Place(a, a->Transform().Position());
    }
}

void NavigationSystem::AddSurface(NavMeshSurface* surface) {
    surface->system_ = this;
    surfaces_.push_back(surface);
    if (surface->mesh_ != nullptr) {
        UseMesh(surface->mesh_);
    }
}

void NavigationSystem::RemoveSurface(NavMeshSurface* surface) {
    std::erase(surfaces_, surface);
    surface->system_ = nullptr;
    if (surface->mesh_ != nullptr && surface->mesh_ == mesh_) {
        NavMeshPtr fallback;
        for (auto it = surfaces_.rbegin(); it != surfaces_.rend(); ++it) {
            if ((*it)->mesh_ != nullptr) {
                fallback = (*it)->mesh_;
                break;
            }
        }
        UseMesh(fallback);
    }
}

void NavigationSystem::AddAgent(NavMeshAgent* agent) {
    agent->system_ = this;
    agents_.push_back(agent);
    Place(agent, agent->Transform().Position());
}

void NavigationSystem::RemoveAgent(NavMeshAgent* agent) {
    Unplace(agent);
    std::erase(agents_, agent);
    agent->system_ = nullptr;
}

void NavigationSystem::Place(NavMeshAgent* agent, Vector3 position) {
    Unplace(agent);
    ++crowdStep_; // the crowd may hand out the same slot again
    agent->version_ = agent->Transform().Version();
    if (crowd_ == nullptr) {
        return;
    }
    dtCrowdAgentParams p{};
    const float pos[3] = {position.x, position.y - agent->settings_.baseOffset, position.z};
    agent->index_ = crowd_->addAgent(pos, &p);
    if (agent->index_ < 0) {
        Log::Warning("navigation: no room in the crowd for '" + agent->Name() + "'");
        return;
    }
    agent->PushParams();
    if (agent->hasDestination_ && !agent->stopped_ && !agent->arrived_) {
        agent->RequestMove();
    }
}

void NavigationSystem::Unplace(NavMeshAgent* agent) {
    if (agent->index_ >= 0 && crowd_ != nullptr) {
        crowd_->removeAgent(agent->index_);
    }
    agent->index_ = -1;
}

void NavigationSystem::FixedStep(float dt) {
    if (crowd_ == nullptr) {
        return;
    }
    // Nodes that game code moved since the last step: the agent goes where the node is.
    for (NavMeshAgent* a : agents_) {
        if (a->index_ >= 0 && a->settings_.updatePosition && a->Transform().Version() != a->version_) {
            Place(a, a->Transform().Position());
        }
    }
    crowd_->update(dt, nullptr);
    ++crowdStep_; // remaining distances measured before are stale now
    for (NavMeshAgent* a : agents_) {
        if (a->index_ < 0) {
            continue;
        }
        dtCrowdAgent* ag = crowd_->getEditableAgent(a->index_);
        if (ag == nullptr || !ag->active) {
            continue;
        }
        if (a->hasDestination_ && !a->arrived_ && !a->stopped_ && ag->targetState == DT_CROWDAGENT_TARGET_VALID) {
            const float stop = std::max(a->settings_.stoppingDistance, kSettleDistance);
            // The path is never shorter than the straight line to its end (the slack covers the
            // rounding of the summed corners), so most steps need no walk along the corridor.
            const bool near = dtVdist(ag->npos, ag->corridor.getTarget()) <= stop * 1.001f + 1e-4f;
            if (near && a->RemainingDistance() <= stop) {
                if (a->settings_.stoppingDistance < kSettleDistance && a->PathStatus() == NavMeshPathStatus::Complete) {
                    dtVcopy(ag->npos, ag->targetPos);
                }
                a->arrived_ = true;
                crowd_->resetMoveTarget(a->index_);
                dtVset(ag->vel, 0, 0, 0);
                dtVset(ag->nvel, 0, 0, 0);
                dtVset(ag->dvel, 0, 0, 0);
            }
        }
        Transform& t = a->Transform();
        if (a->settings_.updatePosition) {
            t.SetPosition({ag->npos[0], ag->npos[1] + a->settings_.baseOffset, ag->npos[2]});
        }
        if (a->settings_.updateRotation) {
            const Vector3 flat{ag->vel[0], 0, ag->vel[2]};
            if (flat.SqrMagnitude() > 1e-4f) {
                const Quaternion want = Quaternion::LookRotation(flat, Vector3::Up());
                t.SetRotation(Quaternion::RotateTowards(t.Rotation(), want, a->settings_.angularSpeed * dt));
            }
        }
        a->version_ = t.Version();
    }
}

bool NavigationSystem::SamplePosition(Vector3 position, float maxDistance, NavMeshHit& hit) const {
    return mesh_ != nullptr && mesh_->SamplePosition(position, maxDistance, hit);
}

bool NavigationSystem::CalculatePath(Vector3 from, Vector3 to, NavMeshPath& path) const {
    path = {};
    return mesh_ != nullptr && mesh_->CalculatePath(from, to, path);
}

void NavigationSystem::CollectDebugLines(std::vector<DebugLine>& out) const {
    if (mesh_ != nullptr) {
        mesh_->CollectDebugLines(out);
    }
}

bool Navigation::SamplePosition(Vector3 position, float maxDistance, NavMeshHit& hit) {
    NavigationSystem* s = NavigationSystem::Current();
    return s != nullptr && s->SamplePosition(position, maxDistance, hit);
}

bool Navigation::CalculatePath(Vector3 from, Vector3 to, NavMeshPath& path) {
    NavigationSystem* s = NavigationSystem::Current();
    return s != nullptr && s->CalculatePath(from, to, path);
}

} // namespace eng
