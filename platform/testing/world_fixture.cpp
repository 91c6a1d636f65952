#include "platform/testing/world_fixture.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "platform/base/log.h"
#include "platform/core/layers.h"
#include "platform/core/startup.h"
#include "platform/math/random.h"
#include "platform/storage/directories.h"
#include "platform/storage/preferences.h"

namespace eng::testing {

namespace {
void ResetAllStatics() {
    World::ResetStatics();
    Preferences::ResetForTests();
    StorageDirectories::ResetForTests();
    Layers::ResetForTests();
    Startup::ResetForTests();
    Log::ResetForTests();
}
} // namespace

HeadlessWorld::HeadlessWorld(HeadlessWorldOptions options) {
    ResetAllStatics();
    std::string tmpl = (std::filesystem::temp_directory_path() / "orra-test-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary directory");
    }
    root_ = tmpl;
    dataDir_ = root_ / "data";
    cacheDir_ = root_ / "data" / "cache";
    std::filesystem::create_directories(cacheDir_);
    StorageDirectories::Settings dirs;
    dirs.dataDirOverride = dataDir_.string();
    StorageDirectories::Configure(dirs);
    Random::InitGlobal(options.seed);
    WorldSettings ws;
    ws.clock.fixedDeltaTime = options.fixedDeltaTime;
    ws.seed = options.seed;
    ws.realClock = &clock_;
    world_ = std::make_unique<eng::World>(ws);
}

HeadlessWorld::~HeadlessWorld() {
    world_.reset();
    ResetAllStatics();
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
}

void HeadlessWorld::Step(int frames, double dt) {
    for (int i = 0; i < frames; ++i) {
        world_->Frame(dt);
    }
}

void HeadlessWorld::RunFor(double seconds, double dt) {
    double end = clock_.Now() + seconds - 1e-9;
    while (clock_.Now() < end) {
        world_->Frame(dt);
    }
}

} // namespace eng::testing
