#pragma once
// Joins the platform services to each other: the device services, the simulated plug-in and its
// behaviour, and the hooks through which the profile reports to analytics and the configuration
// switches the banner. The services' start-up hooks are added with every other module's (app/modules.h).

#include <memory>
#include <string>

#include "platform/device/device.h"

namespace eng {
class RenderSystem;
class SimulatedPlugin;
} // namespace eng

namespace orra::app {

struct ServicesOptions {
    std::string simulationFile;  // --simulation FILE: the simulated plug-in's behaviour
    bool interactiveAds = false; // a window: ads wait for their close button
    // A headless run is automation: the desktop services with the machine's own identity and the
    // sharing folder, but addresses are only recorded, never opened in a browser.
    bool headless = false;
};

// Installs the device services once and joins the services to the start-up phases.
void WireServices(const ServicesOptions& options);

// Installs the simulated plug-in as the process's native plug-in; on the manual clock (fixed frame
// delta) the caller advances it before each frame. Returns the plug-in, owned by NativePlugin.
eng::SimulatedPlugin* InstallSimulatedServices(bool manualClock);

// Sends the device's screen captures to `renderer` (each one a screenshot of the next frame drawn)
// until the returned handle is dropped; drop it before the renderer goes.
[[nodiscard]] std::shared_ptr<void> ConnectScreenCapture(eng::RenderSystem& renderer);

} // namespace orra::app
