#include "app/backends.h"

#include "app/services_wiring.h"

namespace orra::app {

Backends::Backends(const Options& options, std::uint64_t seed, eng::SimulatedPlugin* simulatedServices)
    : simulatedServices_(simulatedServices) {
    // A fixed frame delta drives a manual clock: the whole run, real-time waits included, is then
    // a function of the frame count and the seed.
    eng::WorldSettings ws;
    ws.seed = seed;
    if (options.fixedDt) {
        ws.realClock = &manualClock_;
    }
    world_ = std::make_unique<eng::World>(ws);
    physics_ = std::make_unique<eng::PhysicsWorld>(*world_);
    navigation_ = std::make_unique<eng::NavigationSystem>(*world_);
    ui_ = std::make_unique<eng::UiSystem>(*world_);
    eng::DisplayOptions displayOptions;
    displayOptions.headless = options.headless;
    displayOptions.wantPictures = !options.screenshot.empty();
    display_ = eng::Display::Create(displayOptions);
    display_->Attach(*world_);
    deviceCapture_ = ConnectScreenCapture(display_->Renderer());
    physics_->SetDebugToggleKey(eng::KeyCode::F2);
    physicsDebug_ = std::make_unique<PhysicsDebugDraw>(*world_, *physics_, display_->Renderer());
    eng::AudioSystemSettings audioSettings;
    audioSettings.device.kind = options.headless ? eng::AudioDeviceKind::Null : eng::AudioDeviceKind::Automatic;
    audio_ = std::make_unique<eng::AudioSystem>(audioSettings);
    world_->AddSystem(audio_.get(), eng::AudioSystem::kOrder);
    description_ = display_->Description() + "; audio: " + (options.headless ? "null device" : "device");
}

Backends::~Backends() {
    world_->ChangeScene("Closing");
    world_->Frame(0);
    world_->RemoveSystem(audio_.get());
    audio_.reset();
    physicsDebug_.reset();
    deviceCapture_.reset();
    display_.reset();
    ui_.reset();
    navigation_.reset();
    physics_.reset();
    world_.reset();
}

void Backends::FixedFrame(double seconds) {
    if (simulatedServices_ != nullptr) {
        simulatedServices_->AdvanceClock(seconds);
        simulatedServices_->WaitUntilIdle();
    }
    world_->Frame(seconds);
}

} // namespace orra::app
