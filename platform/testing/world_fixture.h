#pragma once
// The headless world every engine and game test starts from: a fresh world on a manual clock,
// fresh temporary data and cache directories, a fixed random seed, and every static facade reset
// afterwards. Frames advance only when the test says so.

#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "platform/core/world.h"

namespace eng::testing {

struct HeadlessWorldOptions {
    float fixedDeltaTime = 0.02f;
    std::uint64_t seed = 12345;
};

class HeadlessWorld {
public:
    explicit HeadlessWorld(HeadlessWorldOptions options = {});
    ~HeadlessWorld();
    HeadlessWorld(const HeadlessWorld&) = delete;
    HeadlessWorld& operator=(const HeadlessWorld&) = delete;

    eng::World& World() { return *world_; }
    ManualRealClock& Clock() { return clock_; }
    const std::filesystem::path& DataDir() const { return dataDir_; }
    const std::filesystem::path& CacheDir() const { return cacheDir_; }

    // Runs `frames` frames of `dt` real seconds each.
    void Step(int frames = 1, double dt = 1.0 / 60.0);
    // Runs frames of `dt` until `seconds` of real time have passed.
    void RunFor(double seconds, double dt = 1.0 / 60.0);

private:
    std::filesystem::path root_;
    std::filesystem::path dataDir_;
    std::filesystem::path cacheDir_;
    ManualRealClock clock_;
    std::unique_ptr<eng::World> world_;
};

// GoogleTest fixture owning a HeadlessWorld.
class WorldTest : public ::testing::Test {
protected:
    WorldTest() : headless_(std::make_unique<HeadlessWorld>()) {}
    eng::World& World() { return headless_->World(); }
    HeadlessWorld& Headless() { return *headless_; }
    void Step(int frames = 1, double dt = 1.0 / 60.0) { headless_->Step(frames, dt); }
    void RunFor(double seconds, double dt = 1.0 / 60.0) { headless_->RunFor(seconds, dt); }
    // Ends the world early (to check what destruction did).
    void DestroyWorld() { headless_.reset(); }

private:
    std::unique_ptr<HeadlessWorld> headless_;
};

} // namespace eng::testing
