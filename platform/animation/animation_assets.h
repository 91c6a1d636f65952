#pragma once
// Hooks the animation layer into resources and templates. The app calls this once at start-up (and a
// test in its set-up, since resetting resources drops loaders):
//   - Resources::Load<AnimationClip>("Animations/Robot/Walk") reads the clip's ".json";
//   - Resources::Load<AnimatorController>("Animations/Robot") reads the controller's ".json"; a state
//     whose clip the controller does not hold loads it as a resource path ("Animations/Robot/Walk");
//   - templates may add "Animator" and "LegacyAnimation" with their fields.

namespace eng {

class ComponentRegistry;

namespace animation {

void Register(ComponentRegistry& registry);

} // namespace animation
} // namespace eng
