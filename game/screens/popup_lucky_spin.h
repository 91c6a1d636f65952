#pragma once
// The lucky spin: a prize wheel in a popup over the main menu. A free spin is ready when the countdown
// "luckySpin" (Config::Rewards().luckySpin, a Torvik::Timer) has run out; until then a spin costs the
// rewarded advertisement "lucky_again". The prize is drawn before the wheel turns, and the wheel is
// animated to stop on the segment that shows that kind of prize:
//
//   segment k (0..5) is centred at k * 60 + 30 degrees of the wheel's rotation about the view axis;
//   0 coins worth L, 2 coins worth 2 L, 4 more coins than 2 L (also any other coin amount: 0),
//   1 a skin, 5 anything else (logged); 3 is never chosen. L is the reward of "lucky_again".
//
// Every opening draws two prizes (reward, then rewardAd): a spin pays `reward`, except a free spin
// made as the second spin, which pays `rewardAd`. After the second prize the popup closes itself.
//
// The countdown is checked on opening and then every second of game time while the popup is active;
// the wheel turns on game time too, so a pause freezes both. The angle is kept as an unbounded float
// and only written to the wheel. While the wheel turns, Back() is ignored: the timer has been restarted
// or the advertisement watched already, and closing would lose the prize. It is ignored as well while
// the advertisement is open (its reward starts the spin). Main thread only.

#include <functional>
#include <vector>

#include "framework/ui/game_state.h"
#include "game/config/rewards.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/data/fields.h"
#include "platform/ui/ui_event.h"

namespace eng {
class Button;
class RectTransform;
class SceneObject;
class Text;
} // namespace eng

namespace Torvik {
class UiParticleEmitter;
} // namespace Torvik

namespace Orra {

class Popup_Lucky_Spin : public Torvik::GameState {
public:
    using Reward = Rewards::CustomRewardModel;

    static constexpr int kSegments = 6;
    static constexpr float kSegmentDegrees = 360.0f / kSegments;
    // Seconds to the first free spin of a fresh profile, whatever the configured interval says.
    static constexpr float kFirstSessionDelay = 2;

    eng::Ref<eng::RectTransform> luckySpinner; // the wheel
    eng::Ref<eng::Button> freeButton;
    eng::Ref<eng::Button> adButton;
    eng::Ref<Torvik::UiParticleEmitter> adButtonParticle; // sparkle on the advertisement button, may be absent
    eng::Ref<eng::SceneObject> luckySpinParticles;        // shown while the wheel turns, may be absent
    std::vector<eng::Ref<eng::Text>> rewardTexts;         // wheel labels; label (2 k) mod n is segment k's
    eng::Ref<eng::Text> timerLabel;                       // its parent holds the countdown's show/hide elements
    float spinSpeed = 720;                                // degrees per second of the fast phase
    float spinFastDuration = 1;                           // seconds of the fast phase
    float dampingFactor = 0.4f;                           // ease-out rate of the slow phase, per second; > 0
    float minSpeed = 15;                                  // lowest speed of the slow phase, degrees per second; > 0
    eng::UiEvent<> onFreeAvailable;
    eng::UiEvent<> onFreeUnavailable;
    // Closes as the back key does, for phones without one; may be absent.
    eng::Ref<eng::Button> closeButton;
    ENG_FIELDS(luckySpinner, freeButton, adButton, adButtonParticle, luckySpinParticles, rewardTexts, timerLabel,
               spinSpeed, spinFastDuration, dampingFactor, minSpeed, onFreeAvailable, onFreeUnavailable, closeButton)

    // Adds the hook that, once loading has completed on a fresh profile's first session, sets the
    // free-spin countdown to kFirstSessionDelay seconds.
    static void RegisterStartupHooks();
    // What that hook runs when loading completes.
    static void OnLoadCompleted();

    // The segment a prize stops on, with `luckyAgainReward` as L.
    static int SegmentFor(const Reward& reward, int luckyAgainReward);
    // Where the slow phase ends: `destination` plus (angle + spinSpeed / dampingFactor) rounded down
    // to whole turns, with `angle` in 0..360.
    static float SlowTarget(float angle, float destination, float spinSpeed, float dampingFactor);

    // Called by the opener; `callback` (may be empty) runs when the popup closes. Draws the two prizes
    // and hides both spin buttons until the next countdown pass. Returns the popup.
    Popup_Lucky_Spin* Setup(std::function<void()> callback);

    void Awake() override;
    void OnEnable() override;
    void Update() override;
    // Runs the callback once, then the popup closes; ignored while the wheel turns or an advertisement
    // is open.
    void Back() override;

    void OnFreeSpin();
    void OnAdSpin();
    void ShowFreeButton();
    void ShowAdButton();

    bool IsSpinning() const { return isSpinning_; }
    bool IsSecondChance() const { return isSecondChance_; }
    const Reward& CurrentReward() const { return reward_; }
    const Reward& RewardAd() const { return rewardAd_; }
    // The wheel's angle in degrees as the animation tracks it (not wrapped).
    float Angle() const { return angle_; }

private:
    enum class Phase { Idle, Fast, Slow };

    eng::Routine Countdown();
    void CountdownPass();
    void Spin();
    void StartSpin(float destination);
    void SetWheel(float angle);
    void Complete();
    void SetCountdownShown(bool shown);

    std::function<void()> callback_;
    Reward reward_;
    Reward rewardAd_;
    bool isSecondChance_ = false;
    bool isSpinning_ = false;
    bool adPending_ = false;
    bool closed_ = false;
    Phase phase_ = Phase::Idle;
    float angle_ = 0;
    float target_ = 0;
    float destination_ = 0;
    float fastElapsed_ = 0;
};

} // namespace Orra
