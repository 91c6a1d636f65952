#include "game/config/play_info.h"

#include <algorithm>
#include <cstdint>

#include "platform/core/static_reset.h"

namespace Orra {

std::string_view Info::Level::ModeName(Mode mode) {
    switch (mode) {
    case Mode::Campaign:
        return "Campaign";
    case Mode::Bonus:
        return "Bonus";
    case Mode::Challenging:
        return "Challenging";
    }
    return "Campaign";
}

float Stats::DestructionRate() const {
    // Markers on enemies are not furniture; with fewer markers than enemies there is nothing left to
    // destroy, which counts as all destroyed.
    const std::int64_t furniture =
        std::int64_t{explodableObjectCountAtStartLevel} - std::int64_t{numberOfEnemyAtStartLevel};
    if (furniture <= 0) {
        return 100;
    }
    const std::int64_t destroyed = std::clamp<std::int64_t>(explodedObjectCount, 0, furniture);
    // A whole percent, truncated: integer division is exact where a float quotient could land just
    // below a whole number.
    const std::int64_t percent = destroyed * 100 / furniture;
    return static_cast<float>(percent);
}

float Stats::LevelCleanliness() const {
    if (pulledShreddedObjectCount <= 0) {
        return 0;
    }
    const std::int64_t dirt = std::int64_t{shreddedObjectAtStartLevel} + shreddedObjectCount + enemyDirtyBase;
    if (dirt <= 0) {
        return 1; // something was vacuumed although no dirt was expected
    }
    const float share = static_cast<float>(pulledShreddedObjectCount) / static_cast<float>(dirt) + 0.03f;
    return std::min(share, 1.0f);
}

void Stats::ResetExplodableObject() {
    remainEnemy = 0;
    shreddedObjectCount = 0;
    explodableObjectCountAtStartLevel = 0;
    pulledShreddedObjectCount = 0;
}

std::function<void(std::function<void(bool)>)> PlayCallbacks::onLeave;
std::function<void(std::function<void(bool)>)> PlayCallbacks::onLosing;
std::function<void(std::function<void()>)> PlayCallbacks::onLosed;
std::function<void(std::function<void()>)> PlayCallbacks::onWin;

Stats PlayInfo::stats;
Info::Level PlayInfo::level;
Info::Player PlayInfo::player;
Info::Reward PlayInfo::earnedReward;

namespace {

// Tests start from the state of a fresh process: new records, no subscribers, no slots.
const bool gResetRegistered = [] {
    eng::RegisterStaticReset([] { PlayInfo::Reset(); });
    return true;
}();

} // namespace

eng::Event<>& PlayInfo::OnEndLevel() {
    static eng::Event<> event;
    return event;
}

eng::Event<>& PlayInfo::OnEnemyDied() {
    static eng::Event<> event;
    return event;
}

eng::Event<>& PlayInfo::OnCleanlinessChanged() {
    static eng::Event<> event;
    return event;
}

void PlayInfo::Reset() {
    stats = Stats();
    level = Info::Level();
    player = Info::Player();
    earnedReward = Info::Reward();
    OnEndLevel().Clear();
    OnEnemyDied().Clear();
    OnCleanlinessChanged().Clear();
    onLeave = nullptr;
    onLosing = nullptr;
    onLosed = nullptr;
    onWin = nullptr;
}

} // namespace Orra
