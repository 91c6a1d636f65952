/*
 * Ties component classes to their template names, directly for particles and through
 * RegisterMotion and RegisterHelpers for the others.
 */
#include "widgets/widgets_components.h"

#include "widgets/motion_components.h"
#include "widgets/ui_helpers.h"
#include "widgets/ui_particle_system.h"
#include "widgets/ui_particles.h"
#include "widgets/ui_simple_particle.h"

namespace Torvik::widgets {

void Register(eng::ComponentRegistry& registry) {
    // The string is the registered name, so it must stay unchanged when the C++ class is renamed.
    registry.Register<UiParticleRenderer>("UiParticleRenderer");
    registry.Register<UiParticleEmitter>("UiParticleEmitter");
    registry.Register<UiSimpleParticle>("UiSimpleParticle");
    registry.Register<UiParticle>("UiParticle");
    registry.Register<UIParticleSystem>("UIParticleSystem");
    RegisterMotion(registry);
    RegisterHelpers(registry);
}

} // namespace Torvik::widgets
