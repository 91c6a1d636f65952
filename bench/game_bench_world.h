#pragma once
// The headless game world of the game's benchmarks, in two steps: the constructor quiets the log
// (keeping the first error), gives the run a scratch data folder (removed afterwards) and finds the
// packaged resources; Start() then creates the world on a manual clock with physics and navigation,
// registers every module and loads the profile. A benchmark that brings content of its own writes it
// under Scratch() and points the resources there between the two.

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/modules.h"
#include "game/config/profile.h"
#include "platform/base/log.h"
#include "platform/core/world.h"
#include "platform/navigation/navigation_system.h"
#include "platform/physics/physics_world.h"
#include "platform/resources/component_registry.h"
#include "platform/resources/resources.h"
#include "platform/storage/directories.h"

namespace orra::bench {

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

    eng::World& World() { return *world_; }
    void Frame(double seconds) { world_->Frame(seconds); }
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
