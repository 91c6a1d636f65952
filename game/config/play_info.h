#pragma once
// What the game knows about the level being played: its mode, number and name, the robot's starting
// state, the level's counters, what it earned, and the level-wide hooks. Rebuilt for every level by
// Reset() and kept until the next one, so the end screens can still read it.
//
// The hooks are events with subscription tokens: a subscriber holds its Subscription and leaves when
// it is destroyed, so a handler of a destroyed screen or robot is never called. Main thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/core/event.h"
#include "platform/core/object.h"

namespace Orra {

class Player; // the robot

namespace Info {

struct Level {
    enum class Mode : std::int32_t { Campaign = 0, Bonus = 1, Challenging = 2 };
    Mode mode = Mode::Campaign;
    int number = 0;
    std::string name; // the level template's name
    float enemyVisionFactor = 1;
    bool cleaning = false; // the previous level is being destroyed: breakables stay silent

    bool IsCampaign() const { return mode == Mode::Campaign; }
    bool IsBonus() const { return mode == Mode::Bonus; }
    bool IsChallenging() const { return mode == Mode::Challenging; }
    // "Campaign", "Bonus", "Challenging" (the enumeration's names).
    static std::string_view ModeName(Mode mode);
};

struct Player {
    int id = 0; // robot template number
    float hp = 0;
    bool rageMode = false;
    bool hasGun = false;
    bool frontCamera = false;
    bool revivePowerUp = false;
    eng::Ref<Orra::Player> playerObject;
};

struct Reward {
    int scores = 0;
    int gems = 0;
    int coins = 0;
    int keys = 0;
};

} // namespace Info

struct Stats {
    float startTime = 0; // game-clock seconds at which play started
    int pulledShreddedObjectCount = 0;
    int shreddedObjectCount = 0;
    int explodableObjectCountAtStartLevel = 0;
    int explodedObjectCount = 0;
    int remainEnemy = 0;
    int numberOfEnemyAtStartLevel = 0;
    int shreddedObjectAtStartLevel = 0;
    int enemyDirtyBase = 0;
    int startScore = 0, grabbedScore = 0, availableScore = 0;
    int startGems = 0, grabbedGems = 0, availableGems = 0;
    int startCoins = 0, grabbedCoins = 0, availableCoins = 0;
    int startKeys = 0, grabbedKeys = 0, availableKeys = 0;

    int TotalScore() const { return startScore + grabbedScore; }
    int TotalGems() const { return startGems + grabbedGems; }
    int TotalCoins() const { return startCoins + grabbedCoins; }
    int TotalKeys() const { return startKeys + grabbedKeys; }
    // Destroyed share of the destructibles that are not enemies, 0..100, truncated toward zero. No
    // such destructibles (a denominator of 0 or less, e.g. fewer markers than enemies) reads 100.
    float DestructionRate() const;
    // 0 while nothing was vacuumed; else pulled / (dirt at start + dirt made in play + dirt expected
    // from enemies) + 0.03, at most 1 (also 1 when no dirt was expected). A fraction, not a percentage.
    float LevelCleanliness() const;
    void ResetExplodableObject();
};

// The four continuations a mode logic installs when a level starts; the playing state calls them.
struct PlayCallbacks {
    // Back pressed during play; the continuation gets true to leave the level, false to stay.
    static std::function<void(std::function<void(bool)>)> onLeave;
    // The robot died with no extra life; true = the level is lost, false = revive.
    static std::function<void(std::function<void(bool)>)> onLosing;
    // The level is finally lost; the continuation closes the playing state.
    static std::function<void(std::function<void()>)> onLosed;
    // The level is won; the continuation closes the playing state.
    static std::function<void(std::function<void()>)> onWin;
};

class PlayInfo : public PlayCallbacks {
public:
    static Stats stats;
    static Info::Level level;
    static Info::Player player;
    static Info::Reward earnedReward;

    static eng::Event<>& OnEndLevel();           // the level reached its end point
    static eng::Event<>& OnEnemyDied();          // after the remaining-enemy counter went down
    static eng::Event<>& OnCleanlinessChanged(); // a dirty object was vacuumed

    static eng::Ref<Orra::Player>& PlayerObject() { return player.playerObject; }

    // Fresh records, and every hook and slot emptied (subscribers are dropped).
    static void Reset();
};

} // namespace Orra
