#include "platform/animation/animation_assets.h"

#include "platform/animation/animator.h"
#include "platform/animation/legacy_animation.h"
#include "platform/resources/component_registry.h"
#include "platform/resources/resources.h"

namespace eng::animation {

void Register(ComponentRegistry& registry) {
    Resources::RegisterLoader<AnimationClip>({".json"}, [](const AssetFile& file) -> ResultOf<AnimationClipPtr> {
        auto clip = AnimationClip::Load(file.file.string());
        if (!clip) {
            return ResultOf<AnimationClipPtr>::Fail(file.displayName + ": " + clip.Message());
        }
        return clip;
    });
    Resources::RegisterLoader<AnimatorController>(
        {".json"}, [](const AssetFile& file) -> ResultOf<AnimatorControllerPtr> {
            auto controller = AnimatorController::Load(
                file.file.string(), [](std::string_view name) { return Resources::Load<AnimationClip>(name); });
            if (!controller) {
                return ResultOf<AnimatorControllerPtr>::Fail(file.displayName + ": " + controller.Message());
            }
            return controller;
        });
    registry.Register<Animator>("Animator");
    registry.Register<LegacyAnimation>("LegacyAnimation");
}

} // namespace eng::animation
