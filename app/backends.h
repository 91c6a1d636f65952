#pragma once
// The engine systems of one run, created together from the options and torn down in one place.
//
// Created in this order: the world, physics, navigation, the UI system, the display (attached to the
// world, with the device's screen capture linked to its renderer), the physics debug draw and the audio system. Torn
// down on every path, the early failures of start-up too: first the scene (the world changes to an empty one and runs
// one frame, since the scene's components may still talk to the systems), then the systems in reverse creation order,
// the world last.

#include <memory>
#include <string>

#include "app/options.h"
#include "app/physics_debug_draw.h"
#include "platform/audio/audio_system.h"
#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/native/simulated_plugin.h"
#include "platform/navigation/navigation_system.h"
#include "platform/physics/physics_world.h"
#include "platform/ui/ui_system.h"
#include "platform/window/display.h"

namespace orra::app {

class Backends {
public:
    // `simulatedServices`: the simulated plug-in running on a manual clock that fixed-delta frames
    // advance, or null. It is installed elsewhere and outlives the back ends.
    Backends(const Options& options, std::uint64_t seed, eng::SimulatedPlugin* simulatedServices);
    ~Backends();
    Backends(const Backends&) = delete;
    Backends& operator=(const Backends&) = delete;

    eng::World& World() { return *world_; }
    eng::Display& Display() { return *display_; }
    // "GL in a window: ...; audio: device", for the start-up log.
    const std::string& Description() const { return description_; }

    // One frame of `seconds` on the manual clock: the simulated services first catch up to the same
    // time and send the answers that are due, so the frame sees them.
    void FixedFrame(double seconds);

private:
    eng::ManualRealClock manualClock_; // the world's real clock in fixed-delta runs
    eng::SimulatedPlugin* simulatedServices_ = nullptr;
    std::unique_ptr<eng::World> world_;
    std::unique_ptr<eng::PhysicsWorld> physics_;
    std::unique_ptr<eng::NavigationSystem> navigation_;
    std::unique_ptr<eng::UiSystem> ui_;
    std::unique_ptr<eng::Display> display_;
    std::shared_ptr<void> deviceCapture_; // the device's screen capture, linked to the display's renderer
    std::unique_ptr<PhysicsDebugDraw> physicsDebug_;
    std::unique_ptr<eng::AudioSystem> audio_;
    std::string description_;
};

} // namespace orra::app
