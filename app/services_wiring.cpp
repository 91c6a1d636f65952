#include "app/services_wiring.h"

#include "platform/core/startup.h"
#include "platform/native/simulated_plugin.h"
#include "services/ads/ad.h"
#include "services/analytics/analytics.h"
#include "services/analytics/config.h"
#include "services/bridge/proxy.h"
#include "services/profile/profile.h"

namespace orra::app {

void WireServices(const ServicesOptions& options) {
    if (!options.simulationFile.empty()) {
        eng::SimulatedPlugin::SetBehaviourFile(options.simulationFile);
    }
    eng::SimulatedPlugin::SetInteractiveAds(options.interactiveAds);

    eng::Startup::Add(eng::StartupPhase::BeforeSceneLoad, "Nimbet.Proxy.Initialize",
                      [] { Nimbet::Proxy::Initialize(); });
    Infrastructure::Analytics::RegisterStartupHooks();
    Infrastructure::Profile::RegisterStartupHooks();

    Infrastructure::Config::hooks().setBanner = [](bool shown) { Infrastructure::Ad::SetBanner(shown); };
}

} // namespace orra::app
