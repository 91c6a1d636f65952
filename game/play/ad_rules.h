#pragma once
// The game's rules for advertisements: which place a level-related advertisement uses, chosen by the
// mode of the current level (PlayInfo::level), when the end-of-level interstitial shows, and the
// mid-level interstitial shown at a fixed interval of play.
//
// The places are the CustomAdPlaces of the game's dynamic configuration; the intervals are the
// remote Gameplay values. An interval of 0 or less means never (the bootstrap turns such remote
// values into a long interval; before it has run they may still read 0).
//
// Main thread only.

#include <functional>

#include "game/config/config.h"
#include "platform/core/component.h"

namespace Orra {

class Ad {
public:
    using Place = Model::Place;
    using RewardedCallback = std::function<void(bool rewarded)>;

    // The rewarded places by mode (campaign, bonus, challenge). A bonus level has no skip place.
    static void ShowLevelLosing(RewardedCallback callback);
    static void ShowLevelSkip(RewardedCallback callback);
    static void ShowWinClaim(RewardedCallback callback);
    static void ShowLoseClaim(RewardedCallback callback);
    // With no place the callback (when given) receives false and the plug-in is not asked.
    static void MyShowRewarded(const Place* place, RewardedCallback callback);

    // The end-of-level interstitial (campaignEnd, bonusEnd or challengeEnd by mode), shown only when
    // the profile level is a multiple of rcEndGameInterstitialInterval and greater than
    // rcInterstitialMinLevel. No callback.
    static void ShowLevelEnd();
};

// Shows the campaignMid interstitial (in every mode) once rcMidGameInterstitialInterval seconds of
// checked play have passed, from a profile level above rcInterstitialMinLevel on, and releases the
// touch stick when it closes (the finger that held it is gone).
//
// The timer grows by the fixed physics step once per frame, not by the frame time. It does not grow
// while an advertisement is open or game time stands still (the pause popup sets the time scale to
// 0): that one rule covers both, so a pause neither counts towards an interstitial nor loses what was
// counted, and no interstitial opens over the pause popup or over another advertisement.
class AdLogic : public eng::Behaviour {
public:
    float timer = 0; // seconds of checked play since the last show or start

    // The one instance: the live one, else a new one on a persistent object of its own.
    static AdLogic& Instance();
    // Log "Start Interstitial Ad checking ..." / "Stop Interstitial Ad checking ...", reset the timer
    // and switch the per-frame check on or off (stopping creates no instance).
    static void StartChecking();
    static void StopChecking();

    bool Checking() const { return checking_; }
    void Update() override;

private:
    bool checking_ = false;
};

} // namespace Orra
