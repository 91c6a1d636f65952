#pragma once
// Joins the platform services to each other: the simulated plug-in's behaviour, and the hooks through
// which the profile reports to analytics and the configuration switches the banner. The services'
// start-up hooks are added with every other module's (app/modules.h).

#include <string>

namespace orra::app {

struct ServicesOptions {
    std::string simulationFile;  // --simulation FILE: the simulated plug-in's behaviour
    bool interactiveAds = false; // a window: ads wait for their close button
};

void WireServices(const ServicesOptions& options);

} // namespace orra::app
