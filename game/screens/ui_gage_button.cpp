#include "game/screens/ui_gage_button.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "platform/core/scene_object.h"
#include "platform/core/time.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace Orra {

namespace {

// Sector boundaries in folded degrees from upright.
constexpr float kCentreEdge = 16;
constexpr float kMiddleEdge = 66;
// A quaternion read back as Euler angles is off by a few millionths of a degree; angles are compared
// at this resolution so that a needle set to a boundary stays on it.
constexpr float kAngleResolution = 1000; // steps per degree

int Multiplier(const std::vector<int>& values, int index) {
    return index >= 0 && index < static_cast<int>(values.size()) ? values[static_cast<std::size_t>(index)] : 1;
}

void Write(eng::Text* text, const std::string& value) {
    if (text != nullptr && text->GetText() != value) {
        text->SetText(value);
    }
}

} // namespace

UiGageButton& UiGageButton::Setup(int rawReward) {
    reward = rawReward;
    return *this;
}

UiGageButton& UiGageButton::Setup(std::vector<int> rewardMultiplierValues, int rawReward) {
    rewardValues = std::move(rewardMultiplierValues);
    return Setup(rawReward);
}

UiGageButton& UiGageButton::Setup(int lowRewardValue, int mediumRewardValue, int highRewardValue, int rawReward) {
    return Setup(std::vector<int>{lowRewardValue, mediumRewardValue, highRewardValue}, rawReward);
}

void UiGageButton::Awake() {
    UiJuicyButton::Awake();
    const eng::Ref<UiGageButton> self(this);
    UiJuicyButton::OnClick().AddListener([self] {
        if (UiGageButton* gauge = self.Get()) {
            gauge->OnButtonClick();
        }
    });
}

void UiGageButton::Start() {
    UiJuicyButton::Start();
    // Sectors from the outside in: two outer, two middle, the centre.
    constexpr int kSectorOf[kSectorLabels] = {0, 0, 1, 1, 2};
    for (int i = 0; i < kSectorLabels && i < static_cast<int>(gageLabels.size()); ++i) {
        Write(gageLabels[static_cast<std::size_t>(i)].Get(),
              std::to_string(Multiplier(rewardValues, kSectorOf[i])) + "X");
    }
    playing_ = true;
    Refresh();
}

void UiGageButton::Update() {
    UiJuicyButton::Update();
    eng::RectTransform* needle = pointer.Get();
    if (playing_ && needle != nullptr) {
        const float v = std::clamp(pointerAnimationCurve.Evaluate(animationTimePassed), 0.0f, 1.0f);
        if (pointerAnimationDuration > 0) {
            animationTimePassed += eng::Time::DeltaTime() / pointerAnimationDuration;
        }
        pointerRotationAngel = -kMaxPointerRotation + 2 * kMaxPointerRotation * v;
        needle->Transform().SetLocalEulerAngles({0, 0, pointerRotationAngel});
    }
    Refresh();
}

float UiGageButton::FoldAngle(float worldDegrees) {
    float a = std::fmod(worldDegrees, 360.0f);
    if (a < 0) {
        a += 360;
    }
    a = std::round(a * kAngleResolution) / kAngleResolution;
    return a >= 180 ? 360 - a : a;
}

int UiGageButton::ResultForAngle(float worldDegrees) {
    const float a = FoldAngle(worldDegrees);
    if (a > kMiddleEdge) {
        return 0;
    }
    return a > kCentreEdge ? 1 : 2;
}

void UiGageButton::Refresh() {
    if (const eng::RectTransform* needle = pointer.Get()) {
        result = ResultForAngle(needle->Transform().EulerAngles().z);
    }
    const int m = Multiplier(rewardValues, result);
    Write(label.Get(), reward < 0 ? std::to_string(m) + "X" : "+" + std::to_string(reward * m));
}

void UiGageButton::OnButtonClick() {
    if (!playing_) {
        return;
    }
    playing_ = false;
    onStop_.Invoke(Multiplier(rewardValues, result));
}

} // namespace Orra
