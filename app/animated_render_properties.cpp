#include "app/animated_render_properties.h"

#include <string>

#include "platform/animation/animated_properties.h"
#include "platform/core/scene_object.h"
#include "platform/render/material.h"
#include "platform/render/renderer.h"

namespace orra::app {

namespace {

// Channel of a colour: 0 r, 1 g, 2 b, 3 a.
float& Channel(eng::Color& c, int i) {
    return i == 0 ? c.r : i == 1 ? c.g : i == 2 ? c.b : c.a;
}

} // namespace

void RegisterAnimatedRenderProperties() {
    const char* names[] = {"material.color.r", "material.color.g", "material.color.b", "material.color.a"};
    for (int i = 0; i < 4; ++i) {
        eng::AnimatedProperty p;
        // An object that has lost its renderer (a skin swapped away) is skipped, not an error.
        p.get = [i](eng::SceneObject& o, float& value) {
            auto* r = o.GetComponent<eng::Renderer>();
            eng::Material* m = r != nullptr ? r->Material(0) : nullptr;
            if (m == nullptr) {
                return false;
            }
            eng::Color c = m->Color();
            value = Channel(c, i);
            return true;
        };
        p.set = [i](eng::SceneObject& o, float value) {
            auto* r = o.GetComponent<eng::Renderer>();
            eng::Material* m = r != nullptr ? r->Material(0) : nullptr;
            if (m == nullptr) {
                return;
            }
            eng::Color c = m->Color();
            Channel(c, i) = value;
            m->SetColor(c);
        };
        eng::AnimatedProperties::Register(names[i], std::move(p));
    }
}

} // namespace orra::app
