/*
 * Maps the current level's mode to a configured advertisement place and paces interstitials by
 * profile level and play time. The rewarded methods choose a place with ByMode and go through
 * MyShowRewarded, which answers a missing place itself. AdLogic is created on demand; its Update
 * counts time between StartChecking and StopChecking and requests the mid-level interstitial once
 * the count passes the interval.
 */
#include "game/play/ad_rules.h"

#include "game/config/play_info.h"
#include "game/play/screen_joystick.h"
#include "platform/base/log.h"
#include "platform/core/time.h"
#include "platform/core/world.h"
#include "services/ads/ad.h"
#include "services/profile/profile.h"

namespace Orra {

namespace {

using Mode = Info::Level::Mode;
using Places = Model::CustomAdPlaces;
using Place = Model::Place;

// The place of the current level's mode; a null member pointer means the mode has none.
const Place* ByMode(Place Places::*campaign, Place Places::*bonus, Place Places::*challenge) {
    Places& places = Config::CustomAdPlaces();
    // Campaign is the starting choice, so a mode value outside the three cases also gets the
    // campaign place.
    Place Places::*member = campaign;
    switch (PlayInfo::level.mode) {
    case Mode::Bonus:
        member = bonus;
        break;
    case Mode::Challenging:
        member = challenge;
        break;
    case Mode::Campaign:
        break;
    }
    // Points into the configuration's own places rather than to a copy.
    return member != nullptr ? &(places.*member) : nullptr;
}

} // namespace

void Ad::MyShowRewarded(const Place* place, RewardedCallback callback) {
    if (place == nullptr) {
        if (callback) {
            callback(false);
        }
        return;
    }
    Infrastructure::Ad::ShowRewarded(*place, std::move(callback));
}

void Ad::ShowLevelLosing(RewardedCallback callback) {
    MyShowRewarded(ByMode(&Places::campaignLosing, &Places::bonusLosing, &Places::challengeLosing),
                   std::move(callback));
}

void Ad::ShowLevelSkip(RewardedCallback callback) {
    // In a bonus level ByMode returns null here, so the callback receives false at once.
    MyShowRewarded(ByMode(&Places::campaignSkip, nullptr, &Places::challengeSkip), std::move(callback));
}

void Ad::ShowWinClaim(RewardedCallback callback) {
    MyShowRewarded(ByMode(&Places::campaignWinClaim, &Places::bonusWinClaim, &Places::challengeWinClaim),
                   std::move(callback));
}

void Ad::ShowLoseClaim(RewardedCallback callback) {
    MyShowRewarded(ByMode(&Places::campaignLoseClaim, &Places::bonusLoseClaim, &Places::challengeLoseClaim),
                   std::move(callback));
}

void Ad::ShowLevelEnd() {
    const Model::Gameplay& gameplay = Config::Gameplay();
    const int interval = gameplay.rcEndGameInterstitialInterval;
    const int level = Infrastructure::Profile::Level();
    // The interval is tested first, which keeps the remainder from dividing by zero. With interval
    // 3 and minimum level 5, level 3 is too low, 6 shows and 7 is no multiple.
    if (interval <= 0 || level % interval != 0 || level <= gameplay.rcInterstitialMinLevel) {
        return;
    }
    // The dereference relies on all three modes having a member here; a nullptr argument, as in
    // ShowLevelSkip, would break it.
    Infrastructure::Ad::ShowInterstitial(*ByMode(&Places::campaignEnd, &Places::bonusEnd, &Places::challengeEnd),
                                         nullptr);
}

// --- AdLogic ---

namespace {

eng::Ref<AdLogic>& InstanceRef() {
    static eng::Ref<AdLogic> instance;
    return instance;
}

void ReleaseJoystick() {
    // Runs when the interstitial closes, by which time there may be no current world to search.
    if (!eng::World::HasCurrent()) {
        return;
    }
    if (ScreenJoystick* joystick = eng::World::Current().FindObjectOfType<ScreenJoystick>(true)) {
        joystick->PointerUp(nullptr);
    }
}

} // namespace

AdLogic& AdLogic::Instance() {
    eng::Ref<AdLogic>& instance = InstanceRef();
    if (AdLogic* live = instance.Get(); live != nullptr && live->Alive()) {
        return *live;
    }
    eng::World& world = eng::World::Current();
    AdLogic* found = world.FindObjectOfType<AdLogic>(true);
    if (found == nullptr) {
        eng::SceneObject* object = world.CreateObject("AdLogic");
        world.MakePersistent(object);
        found = object->AddComponent<AdLogic>();
    }
    // Remembered so that later calls skip the search; a dead reference fails the test above and is
    // replaced.
    instance = found;
    return *found;
}

void AdLogic::StartChecking() {
    eng::Log::Info("Start Interstitial Ad checking ...");
    AdLogic& logic = Instance();
    // Starting again while already checking also restarts the count from 0.
    logic.timer = 0;
    logic.checking_ = true;
}

void AdLogic::StopChecking() {
    eng::Log::Info("Stop Interstitial Ad checking ...");
    // Stopping never creates one: nothing counts without an instance.
    if (AdLogic* live = InstanceRef().Get(); live != nullptr && live->Alive()) {
        live->timer = 0;
        live->checking_ = false;
    }
}

void AdLogic::Update() {
    if (!checking_ || Infrastructure::Ad::Showing() || eng::Time::TimeScale() <= 0) {
        return;
    }
    // Counted before the level test, so time played below the required level is kept and can
    // trigger a show as soon as the level is high enough.
    timer += eng::Time::FixedDeltaTime();
    const Model::Gameplay& gameplay = Config::Gameplay();
    if (gameplay.rcInterstitialMinLevel >= Infrastructure::Profile::Level()) {
        return;
    }
    const int interval = gameplay.rcMidGameInterstitialInterval;
    // The comparison is strict: with an interval of 60, a timer of exactly 60 still waits for the
    // next counted frame.
    if (interval <= 0 || timer <= static_cast<float>(interval)) {
        return;
    }
    eng::Log::Info("ShowInterstitial...");
    Infrastructure::Ad::ShowInterstitial(Config::CustomAdPlaces().campaignMid, &ReleaseJoystick);
    // Restarts the count from the request; otherwise the next counted frame would pass the
    // interval test again.
    timer = 0;
}

} // namespace Orra
