// Templates from any text: parsing either refuses it or yields a template that instantiates into a
// world holding the engine's systems (physics, navigation, UI; no display, no sound) with every
// component type the game registers, runs two frames, and turns back into a template that
// instantiates again. Nested templates load from the build's resource tree.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "audio/audio_components.h"
#include "framework/helpers/spline.h"
#include "framework/motion/motion_components.h"
#include "framework/ui/framework_ui_components.h"
#include "fuzz/fuzz_support.h"
#include "game/config/game.h"
#include "game/enemies/enemies_components.h"
#include "game/play/play_components.h"
#include "game/screens/screens.h"
#include "platform/animation/animation_assets.h"
#include "platform/audio/audio_assets.h"
#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/navigation/navigation_components.h"
#include "platform/navigation/navigation_system.h"
#include "platform/physics/physics_components.h"
#include "platform/physics/physics_world.h"
#include "platform/render/render_components.h"
#include "platform/resources/component_registry.h"
#include "platform/resources/template.h"
#include "platform/ui/ui_components.h"
#include "platform/ui/ui_system.h"
#include "widgets/widgets_components.h"

namespace {

// The app's registrations, less the app's own render properties.
void RegisterEveryComponent() {
    eng::ComponentRegistry& registry = eng::ComponentRegistry::Global();
    eng::ui::Register(registry);
    eng::audio::Register(registry);
    eng::animation::Register(registry);
    eng::physics::Register(registry);
    eng::navigation::Register(registry);
    eng::render::Register(registry);
    Torvik::helpers::Register(registry);
    Torvik::motion::Register(registry);
    Torvik::ui::Register(registry);
    Torvik::audio::Register(registry);
    Torvik::widgets::Register(registry);
    Orra::config::Register(registry);
    Orra::enemies::Register(registry);
    Orra::play::Register(registry);
    Orra::screens::Register(registry);
}

} // namespace

void fuzz::Prepare() {
    RegisterEveryComponent();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    eng::ResultOf<std::shared_ptr<eng::Template>> parsed =
        eng::Template::Parse(fuzz::Text(data, size), {.path = "Fuzz/Input"});
    if (!parsed) {
        fuzz::Explain(parsed.Message());
        return 0;
    }

    eng::World::ResetStatics();
    eng::ManualRealClock clock;
    eng::WorldSettings settings;
    settings.realClock = &clock;
    auto world = std::make_unique<eng::World>(settings);
    auto physics = std::make_unique<eng::PhysicsWorld>(*world);
    auto navigation = std::make_unique<eng::NavigationSystem>(*world);
    auto ui = std::make_unique<eng::UiSystem>(*world);

    eng::ResultOf<std::vector<eng::SceneObject*>> roots = eng::InstantiateRoots(**parsed);
    if (!roots) {
        fuzz::Explain(roots.Message());
    } else {
        // Components may destroy objects in their first frame: hold the roots by handle.
        std::vector<eng::Ref<eng::SceneObject>> handles(roots->begin(), roots->end());
        world->Frame(1.0 / 60.0);
        for (const eng::Ref<eng::SceneObject>& root : handles) {
            if (!root.Alive()) {
                continue;
            }
            eng::ResultOf<std::shared_ptr<eng::Template>> back = eng::Template::FromObject(*root);
            fuzz::Check(back.IsOk(), "a live object has no template form", back.Message());
            eng::ResultOf<std::vector<eng::SceneObject*>> copies = eng::InstantiateRoots(**back);
            fuzz::Check(copies.IsOk(), "an object's template form does not instantiate", copies.Message());
        }
        world->Frame(1.0 / 60.0);
    }
    ui.reset();
    navigation.reset();
    physics.reset();
    world.reset();
    eng::World::ResetStatics();
    return 0;
}
