#pragma once
// The game's configuration: the asset "Configs/Config" with a dynamic part (economy, rewards,
// advertisement places, remotely switched gameplay values) that is also kept in local storage, and a
// static part (level tuning) that is read only. Every reader goes through the static accessors and
// changes fields in place; nothing keeps a copy.
//
// JSON member names are the field names, as the authored asset and stored copies have them (some
// are misspelt: `campainWinSample`, `minMaxHieght`); enums are integers.
//
// Changing the defaults of the dynamic part needs a higher `version` in the asset: a stored copy
// replaces the asset's dynamic part as a whole, so it would hide the change. Main thread only.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/config/static_config.h"
#include "game/config/rewards.h"
#include "platform/data/math_json.h"
#include "services/ads/ad.h"
#include "services/analytics/config.h"
#include "services/presenter/reward_model.h"

namespace Orra {

namespace Model {

using Place = Infrastructure::Ad::Place;
using AdType = Infrastructure::Ad::Type;
using RewardModel = Infrastructure::RewardModel;

// Records without fields: written as {} and read from any object.
struct ServerUrls {
    template <class V>
    void VisitFields(V&) {}
    template <class V>
    void VisitFields(V&) const {}
};

struct ProfilePreset {
    template <class V>
    void VisitFields(V&) {}
    template <class V>
    void VisitFields(V&) const {}
};

// First-time events already reported; the stored instance is part of the game's profile.
struct FTUE {
    bool firstKill = false;
    bool firstLose = false;
    bool firstDestruction = false;
    bool firstDamage = false;
    bool firstClean = false;
    bool firstPower_up = false;
    bool firstToggle = false;
    bool firstGetKey = false;
    bool firstUseKey = false;
    ENG_FIELDS(firstKill, firstLose, firstDestruction, firstDamage, firstClean, firstPower_up, firstToggle, firstGetKey,
               firstUseKey)
};

// The robot's tuning. The speeds have no defaults of their own: they come from the asset.
struct Player {
    float generalSpeed = 0;                   // force factor, top-down camera
    float frontCameraSpeed = 0;               // force factor, front camera
    float playerKickingForce = 0;             // knock-back acceleration, times 10
    float autoMode_EnemyDetectionRadius = 10; // metres
    float autoMode_ObjectDetectionRadius = 1; // metres
    ENG_FIELDS(generalSpeed, frontCameraSpeed, playerKickingForce, autoMode_EnemyDetectionRadius,
               autoMode_ObjectDetectionRadius)
};

struct Gameplay {
    Player player;
    bool autoMode = false;
    std::int32_t rcActiveModes = 0; // 0 both modes offered, 1 only auto, 2 only manual
    bool rcNoCoin = false;
    std::int32_t rcMidGameInterstitialInterval = 0; // seconds of play
    std::int32_t rcEndGameInterstitialInterval = 0; // every n profile levels
    std::int32_t rcInterstitialMinLevel = 5;
    ENG_FIELDS(player, autoMode, rcActiveModes, rcNoCoin, rcMidGameInterstitialInterval, rcEndGameInterstitialInterval,
               rcInterstitialMinLevel)
};

struct LuckySpin {
    std::int32_t timerId = 2;
    std::int32_t interval = 10; // seconds until the next free spin
    ENG_FIELDS(timerId, interval)
};

struct Reward {
    RewardModel instagram;
    RewardModel youtube;
    RewardModel campainWinSample;
    LuckySpin luckySpin;
    std::vector<Rewards::CustomRewardModel> luckySpinRewards;
    std::vector<Rewards::CustomRewardModel> dailyRewards;
    std::vector<RewardModel> challengeWin;
    ENG_FIELDS(instagram, youtube, campainWinSample, luckySpin, luckySpinRewards, dailyRewards, challengeWin)
};

struct DailyReward {
    std::int32_t dailyreward = 0; // a remote record replaces the local one only when this is > 0
    std::int32_t timerId = 1;
    std::int32_t interval = 86400; // seconds
    std::string notificationText;
    ENG_FIELDS(dailyreward, timerId, interval, notificationText)
};

struct Shop {
    std::int32_t coinReward = 100;
    std::int32_t skinRandomlyCost = 100;
    ENG_FIELDS(coinReward, skinRandomlyCost)
};

struct Socials {
    std::string privacyPolicyUrl = "https://orra.example/privacy";
    std::string instagramUrlGlobal = "https://photos.orra.example/orra";
    std::string instagramUrlIran = "https://photos.orra.example/orra.ir";
    std::string youtubeUrlGlobal = "https://video.orra.example/orra";
    ENG_FIELDS(privacyPolicyUrl, instagramUrlGlobal, instagramUrlIran, youtubeUrlGlobal)
};

struct CustomAdPlaces {
    Place campaignStart{AdType::Interstitial, "campaign_start"};
    Place campaignEnd{AdType::Interstitial, "campaign_end"};
    Place campaignSkip{AdType::Rewarded, "campaign_skip"};
    Place campaignLosing{AdType::Rewarded, "campaign_losing"};
    Place campaignWinClaim{AdType::Rewarded, "campaign_win_claim"};
    Place campaignLoseClaim{AdType::Rewarded, "campaign_lose_claim"};
    Place challengeStart{AdType::Rewarded, "challenge_start"};
    Place challengeEnd{AdType::Interstitial, "challenge_end"};
    Place challengeLosing{AdType::Rewarded, "challenge_losing"};
    Place challengeSkip{AdType::Rewarded, "challenge_skip"};
    Place challengeWinClaim{AdType::Rewarded, "challenge_win_claim"};
    Place challengeLoseClaim{AdType::Rewarded, "challenge_lose_claim"};
    Place bonusStart{AdType::Rewarded, "bonus_start"};
    Place bonusEnd{AdType::Interstitial, "bonus_end"};
    Place bonusLosing{AdType::Rewarded, "bonus_losing"};
    Place bonusWinClaim{AdType::Rewarded, "bonus_win_claim"};
    Place bonusLoseClaim{AdType::Rewarded, "bonus_lose_claim"};
    Place rewardClaim{AdType::Rewarded, "reward_claim"};
    Place rewardResource{AdType::Rewarded, "reward_resource"};
    Place rewardLoseIt{AdType::Interstitial, "reward_loseit"};
    Place chestResource{AdType::Rewarded, "chest_resource"};
    Place chestLoseIt{AdType::Interstitial, "chest_loseit"};
    Place luckyAgain{AdType::Rewarded, "lucky_again"};
    Place luckyLoseIt{AdType::Interstitial, "lucky_LoseIt"};
    Place shopItem{AdType::Rewarded, "shop_item"};
    Place shopResource{AdType::Rewarded, "shop_resource"};
    Place campaignMid{AdType::Interstitial, "campaign_mid"};
    Place bonusLevel{AdType::Rewarded, "bonus_level"};
    Place challengePlay{AdType::Rewarded, "challenge_play"};
    ENG_FIELDS(campaignStart, campaignEnd, campaignSkip, campaignLosing, campaignWinClaim, campaignLoseClaim,
               challengeStart, challengeEnd, challengeLosing, challengeSkip, challengeWinClaim, challengeLoseClaim,
               bonusStart, bonusEnd, bonusLosing, bonusWinClaim, bonusLoseClaim, rewardClaim, rewardResource,
               rewardLoseIt, chestResource, chestLoseIt, luckyAgain, luckyLoseIt, shopItem, shopResource, campaignMid,
               bonusLevel, challengePlay)
};

struct DynamicModel {
    DailyReward dailyReward;
    Socials socials;
    Gameplay gameplay;
    Reward reward;
    Shop shop;
    ProfilePreset profilePreset;
    CustomAdPlaces customAdPlaces;
    ENG_FIELDS(dailyReward, socials, gameplay, reward, shop, profilePreset, customAdPlaces)
};

struct CameraSetting {
    float blendSpeed = 0; // per second of fixed step
    eng::Vector3 position;
    eng::Vector3 rotation; // local Euler angles, degrees
    float FOV = 60;        // vertical, degrees
    ENG_FIELDS(blendSpeed, position, rotation, FOV)
};

struct CameraSettingPlaying : CameraSetting {
    float rageBlendSpeed = 0;
    ENG_FIELDS(blendSpeed, position, rotation, FOV, rageBlendSpeed)
};

struct FieldOfViewColor {
    eng::Color Idle{1, 1, 1, 1};
    eng::Color Warning{1, 0.92156863f, 0.015686275f, 1};
    eng::Color Attacking{1, 0, 0, 1};
    ENG_FIELDS(Idle, Warning, Attacking)
};

struct Vacuum {
    float duration = 1; // seconds
    eng::Vector3 positionOffset{0, -0.2f, 0};
    eng::Vector3 positionBlend;
    eng::Vector3 scaleBlend;
    ENG_FIELDS(duration, positionOffset, positionBlend, scaleBlend)
};

struct MoneyCollector {
    float collectDelay = 2; // seconds
    eng::AnimationCurve collectCurveY;
    float collectDuration = 1; // seconds
    float spawnRadius = 0;     // metres
    float spawnDuration = 0;   // seconds
    eng::AnimationCurve spawnCurveY;
    eng::Vector2 minMaxHieght;
    ENG_FIELDS(collectDelay, collectCurveY, collectDuration, spawnRadius, spawnDuration, spawnCurveY, minMaxHieght)

    // Drawn uniformly from minMaxHieght.
    float RandomHeight() const;
};

struct CoinSource {
    float time = 0.15f;
    std::int32_t moneyValue = 1;
    ENG_FIELDS(time, moneyValue)
};

struct EnemySpeed {
    float followSpeed = 1;
    float pathSpeed = 1;
    ENG_FIELDS(followSpeed, pathSpeed)
};

struct EnemyExplosion {
    std::int32_t prefabID = -1; // the enemy body template; -1 matches any body without its own entry
    float explosionForce = 300;
    float explosionRadius = 5; // metres
    ENG_FIELDS(prefabID, explosionForce, explosionRadius)
};

struct FurnitureExplosion {
    struct FragmentOptions {
        float mass = 20;
        float maxVelocity = 1000;
        bool useGravity = true;
        float angularVelocity = 1;
        eng::Vector3 angularVelocityVector{0, 1, 0};
        float maxAngularVelocity = 7;
        bool randomAngularVelocityVector = true;
        ENG_FIELDS(mass, maxVelocity, useGravity, angularVelocity, angularVelocityVector, maxAngularVelocity,
                   randomAngularVelocityVector)
    };
    float radius = 10;
    eng::Vector3 forceVector{0, 1, 0};
    bool useForceVector = false;
    float force = 30;
    ENG_FIELDS(radius, forceVector, useForceVector, force)
};

struct PowerUp {
    std::int32_t minPowerUpAppear = 1; // profile level from which the selection is offered
    ENG_FIELDS(minPowerUpAppear)
};

struct BonusConfig {
    std::int32_t cost = 0;     // coins
    std::int32_t minLevel = 0; // first profile level that can be a bonus level
    std::int32_t interval = 0; // every `interval` levels after minLevel
    ENG_FIELDS(cost, minLevel, interval)
};

struct Vibration {
    std::int32_t win = 70; // milliseconds
    std::int32_t lose = 70;
    std::int32_t blade = 70;
    ENG_FIELDS(win, lose, blade)
};

struct StaticModel {
    std::int32_t minLevelShop = 3;
    std::int32_t minLevelSpin = 5;
    std::int32_t minLevelChallenge = 7;
    float levelDelayLoad = 0.005f;         // seconds
    float destructDelay = 0.1f;            // seconds
    float findingSthToAttackDelay = 0.15f; // seconds
    float agentDestinationDelay = 0.5f;    // seconds
    float beforeIdleDuration = 1;          // seconds
    CameraSetting beforeIdleCamera;
    CameraSetting idleCamera;
    CameraSettingPlaying playingCamera;
    CameraSetting frontPlayingCamera;
    CameraSetting endCamera;
    CameraSetting shopCamera;
    FieldOfViewColor fieldOfViewColors;
    Vacuum vacuum;
    MoneyCollector moneyCollector;
    CoinSource coinSources;
    EnemySpeed enemySpeeds;
    std::vector<EnemyExplosion> enemyExplosionConfigs;
    EnemyExplosion bossfightExplosionConfig;
    FurnitureExplosion furnitureExplosion;
    FurnitureExplosion::FragmentOptions fragmentOptions;
    float enemyStopDistance = 1; // metres
    PowerUp powerUp;
    BonusConfig bonus;
    Vibration vibration;
    ENG_FIELDS(minLevelShop, minLevelSpin, minLevelChallenge, levelDelayLoad, destructDelay, findingSthToAttackDelay,
               agentDestinationDelay, beforeIdleDuration, beforeIdleCamera, idleCamera, playingCamera,
               frontPlayingCamera, endCamera, shopCamera, fieldOfViewColors, vacuum, moneyCollector, coinSources,
               enemySpeeds, enemyExplosionConfigs, bossfightExplosionConfig, furnitureExplosion, fragmentOptions,
               enemyStopDistance, powerUp, bonus, vibration)
};

} // namespace Model

class Config : public Torvik::StaticConfig<Config> {
public:
    Model::ServerUrls serverUrls;
    Model::DynamicModel dynamicModel;
    Model::StaticModel staticModel;
    ENG_FIELDS(serverUrls, dynamicModel, staticModel)

    static Model::StaticModel& StaticData() { return Instance().staticModel; }
    static Model::DynamicModel& DynamicData() { return Instance().dynamicModel; }
    static Model::ServerUrls& ServerUrls() { return Instance().serverUrls; }
    static Model::Gameplay& Gameplay() { return DynamicData().gameplay; }
    static Model::CustomAdPlaces& CustomAdPlaces() { return DynamicData().customAdPlaces; }
    static Model::DailyReward& DailyReward() { return DynamicData().dailyReward; }
    static Model::Socials& Socials() { return DynamicData().socials; }
    static Model::Reward& Rewards() { return DynamicData().reward; }
    static Model::Shop& Shop() { return DynamicData().shop; }
    static Model::ProfilePreset& ProfilePreset() { return DynamicData().profilePreset; }
    static Infrastructure::Model::AdPlaces& AdPlaces() { return Infrastructure::Config::AdPlaces(); }

    // Writes the current dynamic part to local storage ("Config" + version).
    static void Save();
    // Replaces the whole dynamic part by the document (missing members take the record's own defaults,
    // not the current values) and saves it. A text shorter than 2 characters does nothing; one that
    // does not parse is logged and changes nothing. Social addresses that are not http or https are
    // refused the same way, since the settings screen opens them.
    static void Save(std::string_view json);

    // Replaces the dynamic part by the stored copy, if there is one.
    void OnInitialize() override;
};

} // namespace Orra
