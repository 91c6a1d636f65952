#pragma once
// The win screen's gauge: a juicy button with a needle that swings across five sectors; pressing it
// stops the needle and offers the multiplier under it.
//
// The needle swings while Playing(): each frame the swing curve is read at animationTimePassed (then
// that advances by the frame's game time / pointerAnimationDuration) and the needle's local rotation
// about the view axis becomes -kMaxPointerRotation .. +kMaxPointerRotation for curve values 0 .. 1
// (values outside are held at the ends). Whether the swing repeats is the curve's wrap mode.
//
// Every frame, swinging or not, the needle's world angle about the view axis is folded to 0..180
// degrees (upright is 0, either side alike) and picks `result`, an index into rewardValues:
//   folded angle  > 66       0  the outer sectors   (default x2)
//   16 < angle <= 66         1  the middle sectors  (x3)
//   angle <= 16              2  the centre          (x5)
// `label` then shows "<m>X" while `reward` is negative, else "+<reward * m>", m = rewardValues[result].
//
// It starts swinging when it starts, after writing the sector labels: gageLabels 0 and 1 the outer
// multiplier, 2 and 3 the middle one, 4 the centre one (labels missing from the array are skipped).
// A click while swinging stops the needle where it is and raises OnClick() with the multiplier; a
// click while stopped does nothing. onClickEvent is raised by the screen once the offer was paid.
// Main thread only.

#include <vector>

#include "platform/core/object.h"
#include "platform/data/fields.h"
#include "platform/data/math_json.h"
#include "platform/math/curve.h"
#include "platform/ui/ui_event.h"
#include "widgets/ui_juicy_button.h"

namespace eng {
class RectTransform;
class Text;
} // namespace eng

namespace Orra {

class UiGageButton : public Torvik::UiJuicyButton {
public:
    static constexpr int kSectorLabels = 5;
    // Largest needle angle either side of upright, degrees.
    static constexpr float kMaxPointerRotation = 100;

    eng::Ref<eng::RectTransform> pointer; // the needle
    eng::Ref<eng::Text> label;            // the current offer
    std::vector<eng::Ref<eng::Text>> gageLabels;
    eng::AnimationCurve pointerAnimationCurve = eng::AnimationCurve::Linear(0, 0, 1, 1);
    float pointerAnimationDuration = 1;     // seconds per unit of curve time
    std::vector<int> rewardValues{2, 3, 5}; // outer, middle, centre; missing ones read 1
    float animationTimePassed = 0;          // curve time
    float pointerRotationAngel = 0;         // degrees, last set
    int reward = -1;                        // base amount; negative: the label shows the multiplier alone
    int result = 2;
    eng::UiEvent<> onClickEvent;
    ENG_FIELDS(button, caption, disabledColorAlpha, clickSound, pressScale, pressRate, springStiffness, springDamping,
               pointer, label, gageLabels, pointerAnimationCurve, pointerAnimationDuration, rewardValues,
               animationTimePassed, pointerRotationAngel, reward, result, onClickEvent)

    // Raised with the multiplier when a click stops the needle. (The juicy button's own click event is
    // UiJuicyButton::OnClick().)
    eng::UiEvent<int>& OnClick() { return onStop_; }

    UiGageButton& Setup(int rawReward);
    UiGageButton& Setup(std::vector<int> rewardMultiplierValues, int rawReward);
    UiGageButton& Setup(int lowRewardValue, int mediumRewardValue, int highRewardValue, int rawReward);
    void Play() { playing_ = true; }

    bool Playing() const { return playing_; }
    void SetPlaying(bool playing) { playing_ = playing; }

    void Awake() override;
    void Start() override;
    void Update() override;

    // The index into rewardValues for a needle at `worldDegrees` about the view axis (any angle).
    static int ResultForAngle(float worldDegrees);
    // The angle folded to 0..180 degrees from upright.
    static float FoldAngle(float worldDegrees);

private:
    void OnButtonClick();
    void Refresh();

    eng::UiEvent<int> onStop_;
    bool playing_ = false;
};

} // namespace Orra
