#pragma once
// Joins the platform services to each other and to the start-up phases: the device services, the
// bridge and analytics in phase 3, the profile in phase 4, and the hooks through which the profile
// reports to analytics.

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
    // Desktop for a windowed run; headless runs get the null (recording) device.
    eng::DeviceKind device = eng::DeviceKind::Desktop;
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
