#pragma once
// Two bars that show how clean a level is, as a fraction 0..1 (PlayInfo::stats.LevelCleanliness()).
// Both fill an image (fillImage, its fill amount), move a handle along the bar's length and tint the
// fill from a gradient. Handles and the slid widget are UI elements, so what moves is their anchored
// position (layout owns their local x and y): author a handle anchored at the start of its container.
// Main thread only.

#include <vector>

#include "framework/ui/base.h"
#include "platform/core/object.h"
#include "platform/data/fields.h"
#include "platform/data/math_json.h"
#include "platform/math/gradient.h"
#include "platform/math/vector.h"

namespace eng {
class Image;
class RectTransform;
class Text;
} // namespace eng

namespace Orra {

// A vertical bar with a percentage and milestone labels at 30 %, 60 %, 90 % (label k - 1 for
// milestone k; a missing label is skipped). When it starts, totalLength becomes the container's
// height, the fill takes the gradient's colour at 1, and "TOTAL:<length>" is logged.
//
// SetValue(v) fills from the current amount toward v over fillDuration seconds of game time: each
// frame while the elapsed time t is short of the duration, the amount becomes the interpolation from
// the amount now to v by t / duration (t before this frame's increase; so it eases out), the text
// shows the amount as a whole percentage (halves to even) followed by "%", the handle rises to
// amount * totalLength, and the next milestone whose percentage was reached turns gold (its white
// label off, its gold label on; one milestone per frame at most). Then the amount, the handle and
// the text are set to v exactly. A second SetValue restarts from where the fill is.
class UiCleanlinessReward : public Torvik::Base {
public:
    static constexpr int kMilestonePercent = 30;

    float totalLength = 0;
    eng::Ref<eng::Text> percentText;
    eng::Ref<eng::RectTransform> handle;
    eng::Ref<eng::RectTransform> container;
    eng::Ref<eng::Image> fillImage;
    eng::Gradient color;
    float fillDuration = 3; // seconds
    std::vector<eng::Ref<eng::Text>> whites;
    std::vector<eng::Ref<eng::Text>> golds;
    ENG_FIELDS(totalLength, percentText, handle, container, fillImage, color, fillDuration, whites, golds)

    void Start() override;
    void Update() override;
    UiCleanlinessReward& SetValue(float newValue);

    bool Filling() const { return filling_; }
    // Milestones turned gold so far.
    int MilestonesReached() const { return milestone_ - 1; }

private:
    void Show(float amount);

    float target_ = 0;
    float elapsed_ = 0;
    int milestone_ = 1; // the next one to reach
    bool filling_ = false;
};

// A bar that slides in from 200 units to the left when its value changes, shows for showingDuration
// seconds and slides out again (one second each way, game time):
//   Hide --OnValueChange--> SlideIn --1 s--> Showing --showingDuration--> SlideOut --1 s--> Hide
// OnValueChange while Showing keeps it showing for another showingDuration; during SlideOut it slides
// back in from where it is.
//
// When it starts: Hide, startPosition is its anchored position (its local position without a UI
// rectangle), value the level's cleanliness, totalLength the container's width (Horizontal) or height
// (Vertical), the fill's colour the gradient at 1. Each frame the fill moves toward value by a factor
// of rate * 10 * frame time, held to 0..1 so that a long frame never overshoots, where the rate is
// value while filling and 1 - value while emptying (a rate of value alone would be 0 for a value of
// 0: the fill would never empty); the handle follows along the bar's direction and the fill takes
// the gradient's colour at its amount.
class UiLevelCleanProgressView : public Torvik::Base {
public:
    enum class ProgressDirection : int { Vertical = 0, Horizontal = 1 };
    enum class MoveState : int { SlideIn = 0, SlideOut = 1, Showing = 2, Hide = 3 };
    // How far to the left the hidden bar waits, UI units.
    static constexpr float kSlideDistance = 200;

    float showingDuration = 3; // seconds
    ProgressDirection progressDirection = ProgressDirection::Vertical;
    float value = 0;
    MoveState state = MoveState::Hide;
    eng::Ref<eng::RectTransform> handle;
    eng::Ref<eng::RectTransform> container;
    eng::Ref<eng::Image> fillImage;
    eng::Gradient color;
    eng::Vector3 startPosition{0, 0, 0};
    float totalLength = 0;
    float moveLerp = 0;
    float slidingTimer = 0;
    float showTimer = 0;
    ENG_FIELDS(showingDuration, progressDirection, value, state, handle, container, fillImage, color, startPosition,
               totalLength, moveLerp, slidingTimer, showTimer)

    void Start() override;
    void Update() override;
    void OnValueChange(float newValue);

private:
    void Place(eng::Vector3 position);
};

} // namespace Orra
