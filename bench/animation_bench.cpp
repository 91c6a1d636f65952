// Cost of animating a crowd: animators blending two ten-curve clips on a small rig every frame.

#include <benchmark/benchmark.h>

#include <string>

#include "platform/animation/animator.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"

namespace {

// Idle and Walk each turn and move ten limbs; Walk <-> Idle cross-fade every half second.
eng::AnimatorControllerPtr RigController() {
    eng::AnimatorControllerDesc desc;
    desc.parameters = {{"walk", "Bool", 0}};
    desc.defaultState = "Idle";
    for (const char* name : {"Idle", "Walk"}) {
        eng::AnimationClipDesc clip;
        clip.name = name;
        clip.length = 1;
        clip.wrapMode = eng::WrapMode::Loop;
        for (int limb = 0; limb < 10; ++limb) {
            const std::string path = "Limb" + std::to_string(limb);
            const float amp = name[0] == 'W' ? 30.0f : 5.0f;
            eng::AnimationCurve swing({{0, -amp, 0, 0}, {0.5f, amp, 0, 0}, {1, -amp, 0, 0}});
            clip.curves.push_back({path, "localEulerAngles.x", false, swing});
            clip.curves.push_back({path, "localPosition.y", false, eng::AnimationCurve::Linear(0, 0, 1, 0.1f)});
        }
        desc.clips.push_back(clip);
    }
    eng::AnimatorStateDesc idle{"Idle", "Idle", 1, {}};
    idle.transitions.push_back({"Walk", {{"walk", "If", 0}}, false, 1, 0.25f, 0, false});
    eng::AnimatorStateDesc walk{"Walk", "Walk", 1, {}};
    walk.transitions.push_back({"Idle", {{"walk", "IfNot", 0}}, false, 1, 0.25f, 0, false});
    desc.states = {idle, walk};
    return *eng::AnimatorController::Create(desc);
}

void AnimateCrowd(benchmark::State& state) {
    eng::ManualRealClock clock;
    eng::WorldSettings ws;
    ws.realClock = &clock;
    eng::World world(ws);
    const auto controller = RigController();
    std::vector<eng::Animator*> animators;
    for (int i = 0; i < state.range(0); ++i) {
        eng::SceneObject* rig = world.CreateObject("Rig" + std::to_string(i));
        for (int limb = 0; limb < 10; ++limb) {
            world.CreateObject("Limb" + std::to_string(limb), &rig->Transform());
        }
        auto* animator = rig->AddComponent<eng::Animator>();
        animator->SetController(controller);
        animators.push_back(animator);
    }
    int frame = 0;
    for (auto _ : state) {
        const bool walk = (frame++ / 30) % 2 == 1;
        for (eng::Animator* a : animators) {
            a->SetBool("walk", walk);
            a->Advance(1.0f / 60.0f);
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(AnimateCrowd)->Arg(1)->Arg(20)->Arg(100);

} // namespace
