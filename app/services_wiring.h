#pragma once
// Joins the platform services to each other and to the start-up phases: the bridge and analytics
// in phase 3, the profile in phase 4, and the hooks through which the profile reports to analytics.

#include <string>

namespace orra::app {

struct ServicesOptions {
    std::string simulationFile;  // --simulation FILE: the simulated plug-in's behaviour
    bool interactiveAds = false; // a window: ads wait for their close button
};

void WireServices(const ServicesOptions& options);

} // namespace orra::app
