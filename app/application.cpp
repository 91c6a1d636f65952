#include "app/application.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <memory>
#include <string>
#include <thread>

#include "app/animated_render_properties.h"
#include "app/physics_debug_draw.h"
#include "app/services_wiring.h"
#include "framework/http/http.h"
#include "framework/motion/motion_components.h"
#include "framework/motion/ui_show_hide.h"
#include "framework/ui/framework_ui_components.h"
#include "framework/ui/game_manager.h"
#include "game/config/game.h"
#include "game/config/profile.h"
#include "game/screens/screens.h"
#include "platform/animation/animation_assets.h"
#include "platform/audio/audio_assets.h"
#include "platform/audio/audio_system.h"
#include "platform/base/log.h"
#include "platform/core/startup.h"
#include "platform/core/world.h"
#include "platform/math/random.h"
#include "platform/native/native_plugin.h"
#include "platform/native/simulated_plugin.h"
#include "platform/navigation/navigation_components.h"
#include "platform/navigation/navigation_system.h"
#include "platform/physics/physics_components.h"
#include "platform/physics/physics_world.h"
#include "platform/render/camera.h"
#include "platform/render/render_components.h"
#include "platform/render/turntable_camera.h"
#include "platform/resources/resources.h"
#include "platform/resources/template.h"
#include "platform/storage/directories.h"
#include "platform/storage/preferences.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_components.h"
#include "platform/ui/ui_system.h"
#include "platform/window/display.h"
#include "services/loader/loader.h"

namespace orra::app {

namespace {

constexpr const char* kStartScene = "Scenes/Game";

std::atomic<bool> gStopSignal{false};

extern "C" void OnStopSignal(int) {
    gStopSignal.store(true);
}

void InstallSignalHandlers() {
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

std::uint64_t SeedFromClock() {
    return static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

} // namespace

void RegisterStartupHooks() {
    Infrastructure::Loader::RegisterStartupHooks();
    Orra::Profile::RegisterStartupHooks();
    eng::Startup::Add(eng::StartupPhase::BeforeSceneLoad, "Http.Initialize", [] { Torvik::Http::Initialize(); });
}

void RegisterComponents() {
    eng::ComponentRegistry& registry = eng::ComponentRegistry::Global();
    eng::RegisterUiComponents(registry);
    eng::RegisterAudioTypes(registry);
    eng::RegisterAnimationTypes(registry);
    eng::RegisterPhysicsComponents(registry);
    eng::RegisterNavigationComponents(registry);
    eng::RegisterRenderAssets();
    eng::RegisterRenderComponents(registry);
    RegisterAnimatedRenderProperties();
    Torvik::RegisterMotionComponents();
    Torvik::RegisterFrameworkUiComponents();
    registry.RegisterWithoutFields<Torvik::Game>("Game");
    Orra::RegisterScreens(registry);
}

// `--view TEMPLATE`: the template alone. A screen (a template whose root is a UI rectangle) goes under
// the game canvas and shows itself; anything else stands under a turning camera and a light.
bool ShowTemplate(const std::string& path) {
    auto loaded = eng::Resources::Load<eng::Template>(path);
    if (!loaded) {
        eng::Log::Error("Cannot show '" + path + "': no such template");
        return false;
    }
    eng::World& world = eng::World::Current();
    eng::Canvas* canvas = Torvik::GameManager::canvas();
    auto subject = eng::TryInstantiate(*loaded, nullptr);
    if (!subject) {
        eng::Log::Error("Cannot show '" + path + "': " + subject.message());
        return false;
    }
    eng::SceneObject& root = **subject;
    Torvik::Game::openMainMenuOnLoad = false;
    if (root.GetComponent<eng::RectTransform>() != nullptr && canvas != nullptr) {
        root.transform().SetParent(&canvas->transform(), false);
        Torvik::UiShowHide::ShowAll(root);
        eng::Log::Info("Viewing the screen " + path);
        return true;
    }
    if (eng::SceneObject* sceneCamera = world.FindWithTag("MainCamera")) {
        sceneCamera->SetActive(false); // the viewer's camera is the only one
    }
    eng::SceneObject* light = world.CreateObject("Viewer Light");
    light->transform().SetRotation(eng::Quaternion::Euler(50, -30, 0));
    light->AddComponent<eng::Light>();
    eng::SceneObject* camera = world.CreateObject("Viewer Camera");
    camera->SetTag("MainCamera");
    camera->AddComponent<eng::Camera>();
    camera->AddComponent<eng::TurntableCamera>()->Frame(root);
    eng::Log::Info("Viewing " + path);
    return true;
}

int RunApplication(const Options& options) {
    if (!options.logFile.empty() && !eng::Log::SetLogFile(options.logFile)) {
        eng::Log::Error("Cannot open the log file '" + options.logFile + "'");
        return 1;
    }
    gStopSignal.store(false);
    InstallSignalHandlers();

    eng::RootSearch search;
    search.switchDir = options.resourcesDir;
    if (eng::Result found = eng::Resources::Configure(search); !found) {
        eng::Log::Error("No resources: " + found.message());
        return 1;
    }
    eng::Log::Info("Resources from " + eng::Resources::root().string());

    eng::StorageDirectories::Settings dirs;
    dirs.dataDirOverride = options.dataDir;
    eng::StorageDirectories::Configure(dirs);
    const std::uint64_t seed = options.seedGiven ? options.seed : SeedFromClock();
    eng::Random::InitGlobal(seed);

    RegisterComponents();
    RegisterStartupHooks();
    ServicesOptions services;
    services.simulationFile = options.simulation;
    services.interactiveAds = !options.headless;
    WireServices(services);
    // With a fixed frame delta the simulated phone services answer on the same manual clock, so their
    // delays (remote configuration, ads) are counted in frames as well.
    eng::SimulatedPlugin* simulatedServices = nullptr;
    if (options.fixedDt) {
        eng::SimulatedPluginSettings pluginSettings;
        pluginSettings.manualClock = true;
        auto plugin = std::make_unique<eng::SimulatedPlugin>(pluginSettings);
        simulatedServices = plugin.get();
        eng::NativePlugin::Install(std::move(plugin));
    }
    eng::Startup::Run(eng::StartupPhase::AfterCodeLoaded);

    // A fixed frame delta drives a manual clock: the whole run, real-time waits included, is then
    // a function of the frame count and the seed.
    eng::ManualRealClock manualClock;
    eng::WorldSettings ws;
    ws.seed = seed;
    if (options.fixedDt) {
        ws.realClock = &manualClock;
    }
    auto world = std::make_unique<eng::World>(ws);
    auto physics = std::make_unique<eng::PhysicsWorld>(*world);
    auto navigation = std::make_unique<eng::NavigationSystem>(*world);
    auto ui = std::make_unique<eng::UiSystem>(*world);
    eng::DisplayOptions displayOptions;
    displayOptions.headless = options.headless;
    displayOptions.wantPictures = !options.screenshot.empty();
    auto display = eng::Display::Create(displayOptions);
    display->Attach(*world);
    physics->SetDebugToggleKey(eng::KeyCode::F2);
    auto physicsDebug = std::make_unique<PhysicsDebugDraw>(*world, *physics, display->renderer());
    eng::AudioSystemSettings audioSettings;
    audioSettings.device.kind = options.headless ? eng::AudioDeviceKind::Null : eng::AudioDeviceKind::Automatic;
    auto audio = std::make_unique<eng::AudioSystem>(audioSettings);
    world->AddSystem(audio.get(), eng::AudioSystem::kOrder);
    eng::Log::Info("Back ends: " + display->description() +
                   "; audio: " + (options.headless ? std::string("null device") : std::string("device")));

    int exitCode = 0;
    if (!options.screenshot.empty()) {
        eng::ScreenshotRequest shot;
        shot.path = options.screenshot;
        shot.frame = options.screenshotFrame.value_or(options.frames.value_or(1));
        shot.size = {options.screenshotWidth, options.screenshotHeight};
        const bool quitAfter = !options.frames && !options.seconds;
        display->renderer().onScreenshotTaken().SubscribeForever([&, quitAfter](const eng::Result& r) {
            if (!r) {
                eng::Log::Error("Screenshot failed: " + r.message());
                exitCode = 1;
            }
            if (quitAfter) {
                eng::World::Current().RequestQuit();
            }
        });
        display->renderer().RequestScreenshot(shot);
    }
    // A window paces itself through vsync; the null and offscreen back ends sleep to the frame rate.
    const bool paced = display->kind() != eng::BackendKind::Window;

    eng::Startup::Run(eng::StartupPhase::BeforeSplashScreen);
    eng::Startup::Run(eng::StartupPhase::BeforeSceneLoad);
    if (auto scene = eng::Resources::LoadScene(kStartScene); !scene) {
        eng::Log::Error("The start scene could not be loaded: " + scene.message());
        return 1;
    }
    if (!options.view.empty() && !ShowTemplate(options.view)) {
        return 1;
    }
    eng::Startup::Run(eng::StartupPhase::AfterSceneLoad);

    const double targetFrame = 1.0 / 60.0;
    const auto runStart = std::chrono::steady_clock::now();
    std::int64_t frames = 0;
    while (!world->quitRequested()) {
        if (gStopSignal.load()) {
            eng::Log::Info("Stop signal received: quitting");
            break;
        }
        if (options.frames && frames >= *options.frames) {
            break;
        }
        if (options.seconds) {
            double elapsed = options.fixedDt
                                 ? static_cast<double>(frames) * *options.fixedDt
                                 : std::chrono::duration<double>(std::chrono::steady_clock::now() - runStart).count();
            if (elapsed >= *options.seconds) {
                break;
            }
        }
        auto frameStart = std::chrono::steady_clock::now();
        if (options.fixedDt) {
            if (simulatedServices != nullptr) {
                simulatedServices->AdvanceClock(*options.fixedDt);
                simulatedServices->WaitUntilIdle();
            }
            world->Frame(*options.fixedDt);
        } else {
            world->Frame();
            auto spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - frameStart).count();
            if (paced && spent < targetFrame) {
                std::this_thread::sleep_for(std::chrono::duration<double>(targetFrame - spent));
            }
        }
        ++frames;
    }
    world->RequestQuit();
    if (eng::Result saved = eng::Preferences::Current().Save(); !saved) {
        eng::Log::Warning("Preferences not saved: " + saved.message());
    }
    eng::Log::Info("Stopped after " + std::to_string(frames) + " frame(s)");
    // The scene goes first (its components may still talk to the systems), then the systems.
    world->ChangeScene("Closing");
    world->Frame(0);
    world->RemoveSystem(audio.get());
    audio.reset();
    physicsDebug.reset();
    display.reset();
    ui.reset();
    navigation.reset();
    physics.reset();
    world.reset();
    eng::Log::SetLogFile("");
    return exitCode;
}

} // namespace orra::app
