#include "app/state_title.h"

#include "framework/ui/game_manager.h"
#include "platform/base/log.h"
#include "platform/core/startup.h"
#include "platform/resources/component_registry.h"
#include "services/loader/loader.h"

namespace orra::app {

namespace {
bool gFirstStateEnabled = true;
} // namespace

void SetFirstStateEnabled(bool enabled) {
    gFirstStateEnabled = enabled;
}

void RegisterFirstState() {
    eng::ComponentRegistry::Global().RegisterWithoutFields<State_Title>("State_Title");
    eng::Startup::Add(eng::StartupPhase::AfterSceneLoad, "OpenFirstState", [] {
        Infrastructure::Loader::AddOnLoadCompleted([] {
            if (gFirstStateEnabled && Torvik::GameManager::OpenState<State_Title>(true) != nullptr) {
                eng::Log::Info("Opened the first state: State_Title");
            }
        });
    });
}

} // namespace orra::app
