#include "app/services_wiring.h"

#include "platform/native/simulated_plugin.h"
#include "services/ads/ad.h"
#include "services/analytics/analytics.h"
#include "services/analytics/config.h"
#include "services/profile/profile.h"

namespace orra::app {

void WireServices(const ServicesOptions& options) {
    if (!options.simulationFile.empty()) {
        eng::SimulatedPlugin::SetBehaviourFile(options.simulationFile);
    }
    eng::SimulatedPlugin::SetInteractiveAds(options.interactiveAds);

    using Infrastructure::Analytics;
    Infrastructure::ProfileAnalytics::onEarn = [](const std::string& currency, int value, const std::string& item) {
        Analytics::Resources::Earn(item, currency, value);
    };
    Infrastructure::ProfileAnalytics::onSpend = [](const std::string& currency, int value, const std::string& item) {
        Analytics::Resources::Spend(item, currency, value);
    };
    Infrastructure::ProfileAnalytics::onUniqueEvent = [](const std::string& name) {
        Analytics::Design::NewUniqueEvent(Analytics::Provider::Default, name, true, {});
    };
    Analytics::SessionNumberSource = [] { return static_cast<std::int32_t>(Infrastructure::Profile::Sessions()); };
    Infrastructure::Config::hooks().setBanner = [](bool shown) { Infrastructure::Ad::SetBanner(shown); };
    Infrastructure::Profile::SetConfigVersionSource([] { return Infrastructure::Config::Instance().version; });
}

} // namespace orra::app
