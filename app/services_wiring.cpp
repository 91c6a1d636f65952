#include "app/services_wiring.h"

#include <deque>

#include "platform/native/native_plugin.h"
#include "platform/native/simulated_plugin.h"
#include "platform/render/render_system.h"
#include "services/ads/ad.h"
#include "services/analytics/config.h"

namespace orra::app {

namespace {

// Our captures waiting for the renderer. The renderer reports each screenshot with its outcome
// only, in the order they fall due; a capture is due on the frame after it was asked for, so the
// oldest one due is the one reported. (A screenshot the app asked for itself on the very same frame
// would be indistinguishable; the app asks for its own only at start-up.)
struct CaptureLink {
    struct Pending {
        std::int64_t frame;
        eng::CaptureDone done;
    };
    eng::RenderSystem* renderer = nullptr;
    std::deque<Pending> pending;
};

} // namespace

void WireServices(const ServicesOptions& options) {
    eng::DeviceServices device = eng::DeviceServices::Create(eng::DeviceKind::Desktop);
    if (options.headless) {
        device.addressOpener = eng::DeviceServices::Create(eng::DeviceKind::Null).addressOpener;
    }
    eng::Device::Install(std::move(device));
    if (!options.simulationFile.empty()) {
        eng::SimulatedPlugin::SetBehaviourFile(options.simulationFile);
    }
    eng::SimulatedPlugin::SetInteractiveAds(options.interactiveAds);

    Infrastructure::Config::Hooks().setBanner = [](bool shown) { Infrastructure::Ad::SetBanner(shown); };
}

eng::SimulatedPlugin* InstallSimulatedServices(bool manualClock) {
    eng::SimulatedPluginSettings settings;
    settings.manualClock = manualClock;
    auto plugin = std::make_unique<eng::SimulatedPlugin>(settings);
    eng::SimulatedPlugin* installed = plugin.get();
    eng::NativePlugin::Install(std::move(plugin));
    return installed;
}

std::shared_ptr<void> ConnectScreenCapture(eng::RenderSystem& renderer) {
    auto link = std::make_shared<CaptureLink>();
    link->renderer = &renderer;
    std::weak_ptr<CaptureLink> weak = link;
    renderer.OnScreenshotTaken().SubscribeForever([weak](const eng::Result& result) {
        std::shared_ptr<CaptureLink> l = weak.lock();
        if (!l || l->pending.empty() || l->pending.front().frame > l->renderer->FramesRendered()) {
            return; // not one of ours
        }
        eng::CaptureDone done = std::move(l->pending.front().done);
        l->pending.pop_front();
        done(result);
    });
    eng::Device::SetCaptureFunction([weak](const std::filesystem::path& path, eng::CaptureDone done) {
        std::shared_ptr<CaptureLink> l = weak.lock();
        if (!l) {
            done(eng::Result::Fail("the renderer is gone"));
            return;
        }
        eng::ScreenshotRequest request;
        request.path = path;
        request.frame = l->renderer->FramesRendered() + 1;
        l->pending.push_back({request.frame, std::move(done)});
        l->renderer->RequestScreenshot(std::move(request));
    });
    // Dropping the handle disconnects the device before the renderer can go.
    return std::shared_ptr<void>(link.get(), [link](void*) mutable {
        eng::Device::SetCaptureFunction({});
        link.reset();
    });
}

} // namespace orra::app
