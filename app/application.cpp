#include "app/application.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app/backends.h"
#include "app/frame_pacer.h"
#include "app/input_script.h"
#include "app/modules.h"
#include "app/services_wiring.h"
#include "framework/config/core.h"
#include "framework/motion/ui_show_hide.h"
#include "framework/ui/game_manager.h"
#include "game/config/game.h"
#include "platform/base/log.h"
#include "platform/core/startup.h"
#include "platform/core/world.h"
#include "platform/math/random.h"
#include "platform/native/native_plugin.h"
#include "platform/native/simulated_plugin.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/camera.h"
#include "platform/render/turntable_camera.h"
#include "platform/resources/resources.h"
#include "platform/resources/template.h"
#include "platform/storage/directories.h"
#include "platform/storage/files.h"
#include "platform/storage/preferences.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/window/display.h"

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

// `--view TEMPLATE`: the template alone. A screen (a template whose root is a UI rectangle) goes under
// the game canvas and shows itself; a level (under "Levels/") is shown from above; anything else
// stands under a turning camera and a light. The template is instantiated as the game does it, so
// a level shows the objects a level built for play starts from, its spawn markers included.
bool ShowTemplate(const std::string& path) {
    auto loaded = eng::Resources::Load<eng::Template>(path);
    if (!loaded) {
        eng::Log::Error("Cannot show '" + path + "': no such template");
        return false;
    }
    eng::World& world = eng::World::Current();
    eng::Canvas* canvas = Torvik::GameManager::Canvas();
    auto subject = eng::TryInstantiate(*loaded, nullptr);
    if (!subject) {
        eng::Log::Error("Cannot show '" + path + "': " + subject.Message());
        return false;
    }
    eng::SceneObject& root = **subject;
    Torvik::Game::openMainMenuOnLoad = false;
    if (root.GetComponent<eng::RectTransform>() != nullptr && canvas != nullptr) {
        root.Transform().SetParent(&canvas->Transform(), false);
        Torvik::UiShowHide::ShowAll(root);
        eng::Log::Info("Viewing the screen " + path);
        return true;
    }
    if (eng::SceneObject* sceneCamera = world.FindWithTag("MainCamera")) {
        sceneCamera->SetActive(false); // the viewer's camera is the only one
    }
    eng::SceneObject* light = world.CreateObject("Viewer Light");
    light->Transform().SetRotation(eng::Quaternion::Euler(50, -30, 0));
    light->AddComponent<eng::Light>();
    eng::SceneObject* camera = world.CreateObject("Viewer Camera");
    camera->SetTag("MainCamera");
    camera->AddComponent<eng::Camera>();
    auto* turntable = camera->AddComponent<eng::TurntableCamera>();
    if (!path.starts_with("Levels/")) {
        // A model has no floor under it here: its bodies hold still instead of falling out of view.
        for (eng::Rigidbody* body : root.GetComponentsInChildren<eng::Rigidbody>()) {
            body->SetIsKinematic(true);
        }
    } else {
        // A level is a floor plan: seen from straight above (a little tilted so walls and furniture
        // keep their height) and standing still, the way a designer checks a layout.
        turntable->pitch = 80;
        turntable->degreesPerSecond = 0;
    }
    turntable->Frame(root);
    eng::Log::Info("Viewing " + path);
    return true;
}

// The log file, the stop signals, the resources, the storage folders and the random seed. Empty when
// the run cannot go on (the reason is logged).
std::optional<std::uint64_t> Configure(const Options& options) {
    if (!options.logFile.empty() && !eng::Log::SetLogFile(options.logFile)) {
        eng::Log::Error("Cannot open the log file '" + options.logFile + "'");
        return std::nullopt;
    }
    gStopSignal.store(false);
    InstallSignalHandlers();

    eng::RootSearch search;
    search.switchDir = options.resourcesDir;
    if (eng::Result found = eng::Resources::Configure(search); !found) {
        eng::Log::Error("No resources: " + found.Message());
        return std::nullopt;
    }
    eng::Log::Info("Resources from " + eng::Resources::Root().string());

    eng::StorageDirectories::Settings dirs;
    dirs.dataDirOverride = options.dataDir;
    eng::StorageDirectories::Configure(dirs);
    const std::uint64_t seed = options.seedGiven ? options.seed : SeedFromClock();
    eng::Random::InitGlobal(seed);
    // The key pair is read now, before any service listens to the log: an optimised build on the
    // development pair then warns once, at the start, instead of again as an analytics error report.
    static_cast<void>(Torvik::Core::Instance());
    return seed;
}

// `--screenshot`: the picture of the chosen frame. A failure sets the exit code to 1; without a frame
// or time budget the run quits once the picture is taken.
void RequestScreenshot(const Options& options, eng::Display& display, int& exitCode) {
    eng::ScreenshotRequest shot;
    shot.path = options.screenshot;
    shot.frame = options.screenshotFrame.value_or(options.frames.value_or(1));
    shot.size = {options.screenshotWidth, options.screenshotHeight};
    const bool quitAfter = !options.frames && !options.seconds;
    display.Renderer().OnScreenshotTaken().SubscribeForever([&exitCode, quitAfter](const eng::Result& r) {
        if (!r) {
            eng::Log::Error("Screenshot failed: " + r.Message());
            exitCode = 1;
        }
        if (quitAfter) {
            eng::World::Current().RequestQuit();
        }
    });
    display.Renderer().RequestScreenshot(shot);
}

// Start-up phases 2 to 4 around loading the start scene (and `--view`'s template). False when the
// scene or the template cannot be shown.
bool StartUp(const Options& options) {
    eng::Startup::Run(eng::StartupPhase::BeforeSplashScreen);
    eng::Startup::Run(eng::StartupPhase::BeforeSceneLoad);
    if (auto scene = eng::Resources::LoadScene(kStartScene); !scene) {
        eng::Log::Error("The start scene could not be loaded: " + scene.Message());
        return false;
    }
    if (!options.view.empty() && !ShowTemplate(options.view)) {
        return false;
    }
    eng::Startup::Run(eng::StartupPhase::AfterSceneLoad);
    return true;
}

// Frames until the game quits, the frame or time budget is spent, or a stop signal arrives; a script's
// inputs of each frame are queued just before it runs, and the recorder reads the input each frame ran
// with. Returns the number of frames run.
std::int64_t RunFrames(const Options& options, Backends& backends, InputScriptPlayer* script, InputRecorder* recorder) {
    using Clock = std::chrono::steady_clock;
    eng::World& world = backends.World();
    const Clock::time_point runStart = Clock::now();
    const auto secondsSinceStart = [runStart] {
        return std::chrono::duration<double>(Clock::now() - runStart).count();
    };
    // Fixed-delta runs are not paced: their time is the frame count, so they run as fast as they can.
    FramePacer pacer(0);
    std::int64_t frames = 0;
    while (!world.QuitRequested()) {
        if (gStopSignal.load()) {
            eng::Log::Info("Stop signal received: quitting");
            break;
        }
        if (options.frames && frames >= *options.frames) {
            break;
        }
        if (options.seconds) {
            const double elapsed =
                options.fixedDt ? static_cast<double>(frames) * *options.fixedDt : secondsSinceStart();
            if (elapsed >= *options.seconds) {
                break;
            }
        }
        if (script != nullptr) {
            script->Feed(frames + 1);
        }
        if (options.fixedDt) {
            backends.FixedFrame(*options.fixedDt);
        } else {
            world.Frame();
            const FramePacer::Wait wait =
                pacer.AfterFrame(secondsSinceStart(), FramePacer::Period(eng::Time::TargetFrameRate()));
            std::this_thread::sleep_until(
                runStart + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(wait.until)));
        }
        ++frames;
        if (recorder != nullptr) {
            recorder->Capture(frames, world.Input());
        }
    }
    return frames;
}

// `--record-input`: the recorded inputs as a script; false (logged) when the file cannot be written.
bool SaveRecording(const std::string& path, const InputRecorder& recorder) {
    if (eng::Result written = eng::WriteAllText(path, WriteInputScript(recorder.Script())); !written) {
        eng::Log::Error("Input not recorded to '" + path + "': " + written.Message());
        return false;
    }
    eng::Log::Info("Input recorded: " + std::to_string(recorder.Script().inputs.size()) + " input(s) in " + path +
                   (recorder.Dropped() > 0 ? " (" + std::to_string(recorder.Dropped()) + " pointer(s) above 9 left out)"
                                           : std::string()));
    return true;
}

// The quit path, whatever ended the frames: the world's quit hooks, then the preferences are saved.
void Quit(eng::World& world, std::int64_t frames) {
    world.RequestQuit();
    if (eng::Result saved = eng::Preferences::Current().Save(); !saved) {
        eng::Log::Warning("Preferences not saved: " + saved.Message());
    }
    eng::Log::Info("Stopped after " + std::to_string(frames) + " frame(s)");
}

// From the back ends to the quit path; returns the exit code. The back ends are gone when it returns
// (their last frame may still report the screenshot).
int RunGame(const Options& options, std::uint64_t seed, eng::SimulatedPlugin* simulatedServices,
            InputScriptPlayer* script) {
    int exitCode = 0;
    {
        Backends backends(options, seed, simulatedServices);
        eng::Log::Info("Back ends: " + backends.Description());
        if (!options.screenshot.empty()) {
            RequestScreenshot(options, backends.Display(), exitCode);
        }
        if (!StartUp(options)) {
            return 1;
        }
        if (script != nullptr) {
            // What the back key reached, so that a replay's log shows the screens it went through.
            Torvik::GameManager::OnBackButton().SubscribeForever([](Torvik::GameState* top) {
                eng::Log::Info(std::string("Back key: ") + (top != nullptr ? top->SceneObject().Name() : "no screen") +
                               " is on top");
            });
        }
        std::optional<InputRecorder> recorder;
        if (!options.recordInput.empty()) {
            recorder.emplace();
        }
        const std::int64_t frames = RunFrames(options, backends, script, recorder ? &*recorder : nullptr);
        if (script != nullptr && !script->Finished()) {
            eng::Log::Warning("Input script: " + std::to_string(script->Remaining()) +
                              " input(s) of later frames were not fed");
        }
        if (recorder && !SaveRecording(options.recordInput, *recorder)) {
            exitCode = 1;
        }
        Quit(backends.World(), frames);
    }
    return exitCode;
}

} // namespace

int RunApplication(const Options& options) {
    std::optional<InputScriptPlayer> script;
    if (!options.inputScript.empty()) {
        auto loaded = LoadInputScript(options.inputScript);
        if (!loaded) {
            std::fprintf(stderr, "orra: %s\n", loaded.Message().c_str());
            return 2; // a bad file is a bad switch value
        }
        script.emplace(std::move(*loaded));
    }
    const std::optional<std::uint64_t> seed = Configure(options);
    if (!seed) {
        eng::Log::SetLogFile("");
        return 1;
    }
    RegisterModules(eng::ComponentRegistry::Global());
    ServicesOptions services;
    services.simulationFile = options.simulation;
    services.interactiveAds = !options.headless;
    services.headless = options.headless;
    WireServices(services);
    // With a fixed frame delta the simulated phone services answer on the same manual clock, so their
    // delays (remote configuration, ads) are counted in frames as well.
    eng::SimulatedPlugin* simulatedServices = InstallSimulatedServices(options.fixedDt.has_value());
    eng::Startup::Run(eng::StartupPhase::AfterCodeLoaded);

    const int exitCode = RunGame(options, *seed, simulatedServices, script ? &*script : nullptr);
    eng::Log::SetLogFile("");
    return exitCode;
}

} // namespace orra::app
