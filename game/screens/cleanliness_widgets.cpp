/*
 * Animates two bars, each made of an image's fill amount and a handle placed at the same fraction
 * of the bar's length, which Start reads from the container. The reward bar runs for a fixed time
 * after SetValue and then rests. The progress bar chases `value` every frame and separately steps
 * through a slide that OnValueChange begins. Both take the current fill from the image itself, so
 * a new target continues from what is on screen.
 */
#include "game/screens/cleanliness_widgets.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "game/config/play_info.h"
#include "platform/base/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/time.h"
#include "platform/math/mathf.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace Orra {

namespace {

// How fast the progress view's fill follows its value: its share of the gap per second, for a rate of 1.
constexpr float kRatePerSecond = 10;

// The handle keeps its position across the bar and moves `along` on the bar's own axis.
void MoveHandle(eng::RectTransform* handle, bool vertical, float along) {
    if (handle == nullptr) {
        return;
    }
    const eng::Vector2 at = handle->AnchoredPosition();
    handle->SetAnchoredPosition(vertical ? eng::Vector2{at.x, along} : eng::Vector2{along, at.y});
}

void EnableLabel(const std::vector<eng::Ref<eng::Text>>& labels, int index, bool enabled) {
    // The two label lists are checked separately, so one may be shorter than the other.
    if (index >= 0 && index < static_cast<int>(labels.size())) {
        if (eng::Text* label = labels[static_cast<std::size_t>(index)].Get()) {
            label->SetEnabled(enabled);
        }
    }
}

void TintAt(eng::Image* fill, const eng::Gradient& gradient, float t) {
    if (fill != nullptr) {
        fill->SetColor(gradient.Evaluate(t));
    }
}

} // namespace

// --- UiCleanlinessReward ---

void UiCleanlinessReward::Start() {
    if (const eng::RectTransform* box = container.Get()) {
        totalLength = box->Rect().height;
    }
    TintAt(fillImage.Get(), color, 1);
    eng::Log::Info("TOTAL:" + std::to_string(totalLength));
}

// The milestone counter is not reset, so labels already gold stay gold when a later value is
// lower. Returns the widget for chaining.
UiCleanlinessReward& UiCleanlinessReward::SetValue(float newValue) {
    target_ = newValue;
    elapsed_ = 0;
    filling_ = true;
    return *this;
}

void UiCleanlinessReward::Update() {
    if (!filling_) {
        return;
    }
    eng::Image* fill = fillImage.Get();
    // A fillDuration of 0 fails this test at once, which avoids the division below and goes
    // straight to the target.
    if (elapsed_ < fillDuration) {
        const float from = fill != nullptr ? fill->FillAmount() : target_;
        // The start is the present fill, not the one at SetValue. Halfway through, a fill of 0.4
        // with a target of 0.8 becomes 0.6. Without an image the start is the target, so text and
        // handle jump there.
        const float amount = eng::Mathf::Lerp(from, target_, elapsed_ / fillDuration);
        elapsed_ += eng::Time::DeltaTime();
        Show(amount);
        const int percent = static_cast<int>(std::nearbyint(amount * 100));
        // At 62 percent with no milestone reached, this frame turns label 0 (30) and the next
        // turns label 1 (60). After the third the threshold is 120, which a fraction up to 1 does
        // not reach.
        if (percent >= kMilestonePercent * milestone_) {
            EnableLabel(whites, milestone_ - 1, false);
            EnableLabel(golds, milestone_ - 1, true);
            ++milestone_;
        }
        return;
    }
    // The eased fill only approaches the target; the last frame lands on it.
    Show(target_);
    filling_ = false;
}

// Each part is optional: a missing image, text or handle leaves the others working.
void UiCleanlinessReward::Show(float amount) {
    if (eng::Image* fill = fillImage.Get()) {
        fill->SetFillAmount(amount);
    }
    if (eng::Text* text = percentText.Get()) {
        text->SetText(std::to_string(static_cast<int>(std::nearbyint(amount * 100))) + "%");
    }
    MoveHandle(handle.Get(), true, amount * totalLength);
}

// --- UiLevelCleanProgressView ---

void UiLevelCleanProgressView::Start() {
    state = MoveState::Hide;
    const eng::RectTransform* own = RectTransform();
    startPosition = own != nullptr ? eng::Vector3{own->AnchoredPosition().x, own->AnchoredPosition().y, 0}
                                   : Transform().LocalPosition();
    value = PlayInfo::stats.LevelCleanliness();
    if (const eng::RectTransform* box = container.Get()) {
        totalLength = progressDirection == ProgressDirection::Horizontal ? box->Rect().width : box->Rect().height;
    }
    TintAt(fillImage.Get(), color, 1);
}

void UiLevelCleanProgressView::Update() {
    const float dt = eng::Time::DeltaTime();
    // Each step covers only a share of the gap, so the fill might never equal the value; within
    // 0.0001 it counts as arrived.
    if (eng::Image* fill = fillImage.Get(); fill != nullptr && std::abs(value - fill->FillAmount()) > 0.0001f) {
        // Filling moves at a rate of the target's distance from the empty end; emptying mirrors it
        // from the full end, so a target of 0 is reached too.
        const float from = fill->FillAmount();
        const float rate = value >= from ? value : 1 - value;
        // With a value of 0.8, a fill of 0.3 and a 0.02 second frame, the share is 0.8 * 10 * 0.02
        // = 0.16 and the fill becomes 0.38. Emptying from 0.75 to 0.25 uses a rate of 0.75, a
        // share of 0.15, and gives 0.675.
        const float amount = eng::Mathf::Lerp(from, value, std::clamp(rate * kRatePerSecond * dt, 0.0f, 1.0f));
        MoveHandle(handle.Get(), progressDirection == ProgressDirection::Vertical, totalLength * amount);
        fill->SetFillAmount(amount);
        TintAt(fill, color, amount);
    }
    // slidingTimer is the slide's position from 0 (hidden) to 1 (shown) and serves both
    // directions, which lets a slide reverse midway without a jump.
    switch (state) {
    case MoveState::SlideIn:
        slidingTimer += dt;
        moveLerp = slidingTimer;
        if (slidingTimer >= 1) {
            state = MoveState::Showing;
            slidingTimer = 1;
            showTimer = 0;
        }
        break;
    case MoveState::Showing:
        moveLerp = 1;
        showTimer += dt;
        if (showTimer > showingDuration) {
            state = MoveState::SlideOut;
        }
        break;
    case MoveState::SlideOut:
        slidingTimer -= dt;
        moveLerp = slidingTimer;
        if (slidingTimer <= 0) {
            slidingTimer = 0;
            state = MoveState::Hide;
        }
        break;
    case MoveState::Hide:
        moveLerp = 0;
        break;
    }
    const eng::Vector3 hidden = startPosition + eng::Vector3{-kSlideDistance, 0, 0};
    // The clamp absorbs a frame that carries the timer past 0 or 1. With a start x of 50 the
    // hidden x is -150, and a moveLerp of 0.25 places the bar at -100.
    Place(hidden + (startPosition - hidden) * std::clamp(moveLerp, 0.0f, 1.0f));
}

void UiLevelCleanProgressView::OnValueChange(float newValue) {
    value = newValue;
    if (state == MoveState::Showing) {
        showTimer = 0;
    } else {
        // The timer is left alone: from SlideOut at 0.4 the bar needs only 0.6 seconds to return.
        state = MoveState::SlideIn;
    }
}

// Makes the same choice as Start, so startPosition and the written position share one coordinate
// system.
void UiLevelCleanProgressView::Place(eng::Vector3 position) {
    if (eng::RectTransform* own = RectTransform()) {
        own->SetAnchoredPosition({position.x, position.y});
    } else {
        Transform().SetLocalPosition(position);
    }
}

} // namespace Orra
