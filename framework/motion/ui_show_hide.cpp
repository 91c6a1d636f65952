#include "framework/motion/ui_show_hide.h"

#include <algorithm>

#include "framework/motion/ui_show_hide_config.h"
#include "platform/animation/animator.h"
#include "platform/core/scene_object.h"
#include "platform/core/static_reset.h"
#include "platform/core/time.h"
#include "platform/math/mathf.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/rect_transform.h"

namespace Torvik {

namespace {

// Active elements in activation order. Elements leave the list in OnDisable; the handles guard against
// a world torn down without it.
std::vector<eng::Ref<UiShowHide>>& ActiveElements() {
    static std::vector<eng::Ref<UiShowHide>> elements;
    static const bool resetRegistered = [] {
        eng::RegisterStaticReset([] { elements.clear(); });
        return true;
    }();
    (void)resetRegistered;
    return elements;
}

bool IsSelfOrBelow(const eng::SceneObject& object, const eng::SceneObject& parent) {
    for (const eng::SceneObject* o = &object; o != nullptr; o = o->Parent()) {
        if (o == &parent) {
            return true;
        }
    }
    return false;
}

// The elements a group operation reaches, taken before any of them runs.
std::vector<UiShowHide*> ElementsUnder(const eng::SceneObject& parent) {
    std::vector<UiShowHide*> found;
    for (UiShowHide* element : UiShowHide::All()) {
        if (IsSelfOrBelow(element->SceneObject(), parent)) {
            found.push_back(element);
        }
    }
    return found;
}

// The element's animation state machine, switched off while it moves and on when a show ends.
eng::Behaviour* FindAnimator(const eng::SceneObject& object) {
    return object.GetComponent<eng::Animator>();
}

} // namespace

void UiShowHide::Awake() {
    eng::SceneObject& object = SceneObject();
    eng::CanvasGroup* group = object.GetComponent<eng::CanvasGroup>();
    if (group == nullptr) {
        group = object.AddComponent<eng::CanvasGroup>();
    }
    canvasGroup_ = group;
    rect_ = object.GetComponent<eng::RectTransform>();
    animator_ = FindAnimator(object);
    enableAnimatorAtEnd_ = static_cast<bool>(animator_);

    GetConfigById(startConfig, startConfigId);
    created_ = true;
    initiate_ = CapturePose();
    current_ = initiate_;
    destination_ = StartPose();
    SetBlocksRaycasts(false);
    curve_ = startConfig.curve;
    ApplyPose();
}

void UiShowHide::OnEnable() {
    ActiveElements().emplace_back(this);
}

void UiShowHide::OnDisable() {
    auto& elements = ActiveElements();
    std::erase_if(elements, [this](const eng::Ref<UiShowHide>& e) { return e.Get() == this || !e; });
}

void UiShowHide::Start() {
    switch (autoShow) {
    case AutoShow::This:
        Show(0);
        break;
    case AutoShow::ThisAndChildren:
        ShowAll(SceneObject(), 0);
        break;
    case AutoShow::Off:
        break;
    }
}

void UiShowHide::Update() {
    const float dt = eng::Time::UnscaledDeltaTime();
    if (timer_ < 1) {
        timer_ += dt;
        ApplyPose();
        if (timer_ >= 1 && enableAnimatorAtEnd_) {
            enableAnimatorAtEnd_ = false;
            SetAnimatorEnabled(true);
        }
    }
    if (scheduled_ != Action::None) {
        delayTime_ -= dt;
        if (delayTime_ <= 0) {
            const Action action = scheduled_;
            scheduled_ = Action::None;
            RunScheduled(action);
        }
    }
}

void UiShowHide::Show(float additionalDelay) {
    if (isShowing_) {
        return;
    }
    isShowing_ = true;
    delayTime_ = GetConfigById(startConfig, startConfigId) + additionalDelay;
    scheduled_ = Action::Show;
}

float UiShowHide::Hide(float additionalDelay) {
    if (!isShowing_) {
        return 0;
    }
    isShowing_ = false;
    delayTime_ = GetConfigById(hideConfig, hideConfigId) + additionalDelay;
    SetAnimatorEnabled(false);
    // A show still in motion must not switch the animator back on while the element leaves.
    enableAnimatorAtEnd_ = false;
    SetBlocksRaycasts(false);
    scheduled_ = Action::Hide;
    return delayTime_ + kDestroyAfterMotion;
}

void UiShowHide::RunScheduled(Action action) {
    if (!created_) {
        return;
    }
    if (action == Action::Show) {
        SetBlocksRaycasts(true);
        current_ = StartPose();
        destination_ = initiate_;
        curve_ = startConfig.curve;
        enableAnimatorAtEnd_ = true;
    } else {
        // Captured now, not when Hide was called, so a hide that waited does not jump.
        current_ = CapturePose();
        destination_ = EndPose();
        curve_ = hideConfig.curve;
        enableAnimatorAtEnd_ = false;
    }
    timer_ = 0;
}

bool UiShowHide::Visible() const {
    const eng::CanvasGroup* group = CanvasGroup();
    return group != nullptr && group->Interactable();
}

void UiShowHide::SetVisible(bool visible) {
    if (visible) {
        Show(0);
    } else {
        Hide(0);
    }
}

void UiShowHide::ShowAll(eng::SceneObject& parent, float additionalDelay) {
    for (UiShowHide* element : ElementsUnder(parent)) {
        element->Show(additionalDelay);
    }
}

float UiShowHide::HideAll(eng::SceneObject& parent, float additionalDelay) {
    float longest = 0;
    for (UiShowHide* element : ElementsUnder(parent)) {
        longest = std::max(longest, element->Hide(additionalDelay));
    }
    return longest;
}

void UiShowHide::SetVisible(eng::SceneObject& parent, bool visible, float additionalDelay) {
    if (visible) {
        ShowAll(parent, additionalDelay);
    } else {
        HideAll(parent, additionalDelay);
    }
}

float UiShowHide::GetConfigById(Config& dest, int id) {
    const UiShowHideConfig::State* preset = UiShowHideConfig::GetStateById(id, nullptr);
    if (preset == nullptr) {
        return dest.delay;
    }
    dest.curve = preset->curve;
    dest.direction = preset->direction;
    dest.scale = preset->scale;
    dest.alpha = preset->alpha;
    return dest.delay + preset->delay;
}

eng::CanvasGroup* UiShowHide::CanvasGroup() const {
    return canvasGroup_.Get();
}

eng::Behaviour* UiShowHide::Animator() const {
    return animator_.Get();
}

std::vector<UiShowHide*> UiShowHide::All() {
    std::vector<UiShowHide*> live;
    for (const eng::Ref<UiShowHide>& element : ActiveElements()) {
        if (UiShowHide* e = element.Get(); e != nullptr && e->Alive()) {
            live.push_back(e);
        }
    }
    return live;
}

UiShowHide::State UiShowHide::StartPose() const {
    return State{startConfig.alpha, initiate_.position - startConfig.direction * kUnitsPerDirection, startConfig.scale};
}

UiShowHide::State UiShowHide::EndPose() const {
    return State{hideConfig.alpha, initiate_.position + hideConfig.direction * kUnitsPerDirection, hideConfig.scale};
}

UiShowHide::State UiShowHide::CapturePose() const {
    State pose;
    if (const eng::RectTransform* rect = rect_.Get()) {
        const eng::Vector2 p = rect->AnchoredPosition();
        pose.position = eng::Vector3{p.x, p.y, 0};
    } else {
        const eng::Vector3 p = Transform().LocalPosition();
        pose.position = eng::Vector3{p.x, p.y, 0};
    }
    pose.scale = Transform().LocalScale();
    const eng::CanvasGroup* group = CanvasGroup();
    pose.alpha = group != nullptr ? group->Alpha() : 1.0f;
    return pose;
}

void UiShowHide::ApplyPose() {
    const float t = curve_.Evaluate(eng::Mathf::Clamp01(timer_));
    const eng::Vector3 position = eng::Vector3::LerpUnclamped(current_.position, destination_.position, t);
    if (eng::RectTransform* rect = rect_.Get()) {
        rect->SetAnchoredPosition(eng::Vector2{position.x, position.y});
    } else {
        const float z = Transform().LocalPosition().z;
        Transform().SetLocalPosition(eng::Vector3{position.x, position.y, z});
    }
    Transform().SetLocalScale(eng::Vector3::LerpUnclamped(current_.scale, destination_.scale, t));
    if (eng::CanvasGroup* group = CanvasGroup()) {
        group->SetAlpha(eng::Mathf::Lerp(current_.alpha, destination_.alpha, t));
    }
}

void UiShowHide::SetAnimatorEnabled(bool enabled) {
    if (eng::Behaviour* a = Animator()) {
        a->SetEnabled(enabled);
    }
}

void UiShowHide::SetBlocksRaycasts(bool blocks) {
    if (eng::CanvasGroup* group = CanvasGroup()) {
        group->SetBlocksRaycasts(blocks);
    }
}

} // namespace Torvik
