#pragma once
// The headless game world of the game's benchmarks, in two steps: the constructor quiets the log
// (keeping the first error), gives the run a scratch data folder (removed afterwards) and finds the
// packaged resources; Start() then creates the world on a manual clock with physics and navigation,
// registers every module and loads the profile. A benchmark that brings content of its own writes it
// under Scratch() and points the resources there between the two. BuildCampaignLevel() then builds a
// packaged campaign level the way a play does: the camera rig following, the playground, the level,
// the robot at its spawn and the enemies, navigation baked.

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/modules.h"
#include "framework/http/resource_files.h"
#include "game/config/config.h"
#include "game/config/factory.h"
#include "game/config/play_info.h"
#include "game/config/profile.h"
#include "game/play/camera_controller.h"
#include "game/play/player.h"
#include "game/play/playground.h"
#include "platform/base/log.h"
#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/navigation/navigation_system.h"
#include "platform/physics/physics_world.h"
#include "platform/render/camera.h"
#include "platform/resources/component_registry.h"
#include "platform/resources/resources.h"
#include "platform/storage/directories.h"

namespace orra::bench {

// The joystick's per-step call for a held stick (at full deflection unless told), its direction
// turning slowly so the robot sweeps the room rather than resting against a wall.
class HeldStick : public eng::Behaviour {
public:
    static constexpr float kTurnPerSecond = 0.7f; // radians
    float deflection = 1;                         // the stick's length, 0..1

    void FixedUpdate() override {
        angle_ += kTurnPerSecond * eng::Time::FixedDeltaTime();
        Orra::Player* robot = Orra::PlayInfo::PlayerObject().Get();
        if (robot != nullptr && robot->Alive()) {
            robot->Move({std::sin(angle_) * deflection, std::cos(angle_) * deflection});
        }
    }

private:
    float angle_ = 0;
};

class GameBenchWorld {
public:
    // `name` names the scratch folder ("orra-<name>-<process id>" in the temporary folder).
    explicit GameBenchWorld(const std::string& name) {
        eng::Log::SetStderrEnabled(false);
        errors_ = eng::Log::AddSink([this](const eng::LogMessage& m) {
            if (m.level == eng::LogLevel::Error && firstError_.empty()) {
                firstError_ = std::string(m.text);
            }
        });
        scratch_ = std::filesystem::temp_directory_path() / ("orra-" + name + "-" + std::to_string(getpid()));
        eng::StorageDirectories::Settings dirs;
        dirs.dataDirOverride = (scratch_ / "data").string();
        eng::StorageDirectories::Configure(dirs);
        if (!eng::Resources::Configure()) {
            throw std::runtime_error("no resources folder (set ORRA_RESOURCES)");
        }
    }
    ~GameBenchWorld() {
        navigation_.reset();
        physics_.reset();
        world_.reset();
        eng::World::ResetStatics();
        std::error_code ec;
        std::filesystem::remove_all(scratch_, ec);
        eng::Log::SetStderrEnabled(true);
    }
    GameBenchWorld(const GameBenchWorld&) = delete;
    GameBenchWorld& operator=(const GameBenchWorld&) = delete;

    void Start() {
        eng::WorldSettings settings;
        settings.realClock = &clock_;
        world_ = std::make_unique<eng::World>(settings);
        physics_ = std::make_unique<eng::PhysicsWorld>(*world_);
        navigation_ = std::make_unique<eng::NavigationSystem>(*world_);
        orra::app::RegisterModules(eng::ComponentRegistry::Global());
        Orra::Profile::Initialize();
    }

    // After Start(): the campaign template `path` ("Levels/CampaignLevels/Warehouse_10") built and
    // played (the playground in Playing), with the "Camera Rig" following; frames of `step` seconds run
    // the build, the navigator's start and its bake. Throws when the level or its robot is missing.
    Orra::Playground& BuildCampaignLevel(const std::string& path, double step) {
        Orra::Config::StaticData().levelDelayLoad = 0;
        eng::SceneObject* rig = world_->CreateObject("Camera Rig");
        rig->AddComponent<Orra::CameraController>();
        eng::SceneObject* camera = world_->CreateObject("Main Camera", &rig->Transform());
        camera->SetTag("MainCamera");
        camera->AddComponent<eng::Camera>();
        Orra::Playground* playground = world_->CreateObject("Playground")->AddComponent<Orra::Playground>();

        const std::vector<Torvik::ResourceFiles::File> files =
            Torvik::ResourceFiles::FindAll(Orra::Factory::CAMPAIGN_LEVEL_PATH, false);
        const auto found = std::find_if(files.begin(), files.end(),
                                        [&](const Torvik::ResourceFiles::File& f) { return f.path == path; });
        if (found == files.end()) {
            throw std::runtime_error("not a campaign level in the resource list: " + path);
        }
        Orra::PlayInfo::Reset();
        Orra::PlayInfo::level.mode = Orra::Info::Level::Mode::Campaign;
        Orra::Profile::SetCampaignLevel(static_cast<int>(found - files.begin()) + 1);
        playground->Clear();
        playground->PreLoad();
        for (int i = 0; i < 3; ++i) {
            Frame(step);
        }
        if (Orra::Playground::LevelConfig() == nullptr || Orra::PlayInfo::PlayerObject().Get() == nullptr ||
            !firstError_.empty()) {
            throw std::runtime_error(path + " was not built: " + firstError_);
        }
        playground->Play();
        return *playground;
    }

    eng::World& World() { return *world_; }
    void Frame(double seconds) { world_->Frame(seconds); }
    // `frames` frames of `step` seconds; throws the first error logged so far, if any.
    void WarmUp(int frames, double step) {
        for (int i = 0; i < frames; ++i) {
            Frame(step);
        }
        if (!firstError_.empty()) {
            throw std::runtime_error(firstError_);
        }
    }
    // Of the last frame: the seconds of its fixed phase and the fixed steps it ran.
    double FixedSeconds() const { return world_->FrameStats().seconds[static_cast<int>(eng::FrameBlock::Fixed)]; }
    int FixedSteps() const { return world_->FrameStats().fixedSteps; }
    const std::filesystem::path& Scratch() const { return scratch_; }
    // The first error logged since the constructor; empty when none was.
    const std::string& FirstError() const { return firstError_; }

private:
    std::filesystem::path scratch_;
    eng::ManualRealClock clock_;
    std::unique_ptr<eng::World> world_;
    std::unique_ptr<eng::PhysicsWorld> physics_;
    std::unique_ptr<eng::NavigationSystem> navigation_;
    std::string firstError_;
    eng::LogSinkToken errors_;
};

} // namespace orra::bench
