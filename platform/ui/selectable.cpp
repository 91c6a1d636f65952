#include "platform/ui/selectable.h"

#include "platform/core/scene_object.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/event_system.h"

namespace eng {

void Selectable::Awake() {
    if (!targetGraphic_) {
        targetGraphic_ = SceneObject().GetComponent<Graphic>();
    }
}

void Selectable::OnEnable() {
    stateApplied_ = false;
    RefreshState();
}

void Selectable::OnDisable() {
    pointerInside_ = false;
    pointerDown_ = false;
    ApplyState(SelectionState::Normal, true);
    stateApplied_ = false;
}

void Selectable::SetInteractable(bool interactable) {
    interactable_ = interactable;
    RefreshState();
}

bool Selectable::IsInteractable() const {
    return interactable_ && IsActiveAndEnabled() && CanvasGroup::IsInteractable(SceneObject());
}

void Selectable::SetTargetGraphic(Graphic* graphic) {
    targetGraphic_ = graphic;
    stateApplied_ = false;
    RefreshState();
}

SelectionState Selectable::CurrentSelectionState() const {
    if (!IsInteractable()) {
        return SelectionState::Disabled;
    }
    if (pointerDown_ && pointerInside_) {
        return SelectionState::Pressed;
    }
    if (IsSelected()) {
        return SelectionState::Selected;
    }
    if (pointerInside_) {
        return SelectionState::Highlighted;
    }
    return SelectionState::Normal;
}

void Selectable::Select() {
    if (EventSystem* events = EventSystem::Current()) {
        events->SetSelected(&SceneObject());
    }
}

bool Selectable::IsSelected() const {
    const EventSystem* events = EventSystem::Current();
    return events != nullptr && events->CurrentSelected() == &SceneObject();
}

void Selectable::RefreshState() {
    if (!IsActiveAndEnabled()) {
        return;
    }
    const SelectionState state = CurrentSelectionState();
    if (stateApplied_ && state == appliedState_) {
        return;
    }
    ApplyState(state, !stateApplied_);
    stateApplied_ = true;
    appliedState_ = state;
}

void Selectable::ApplyState(SelectionState state, bool instant) {
    Graphic* graphic = targetGraphic_.Get();
    if (graphic == nullptr || transition_ != SelectableTransition::ColorTint) {
        return;
    }
    Color c = colors_.normalColor;
    switch (state) {
    case SelectionState::Normal:
        break;
    case SelectionState::Highlighted:
        c = colors_.highlightedColor;
        break;
    case SelectionState::Pressed:
        c = colors_.pressedColor;
        break;
    case SelectionState::Selected:
        c = colors_.selectedColor;
        break;
    case SelectionState::Disabled:
        c = colors_.disabledColor;
        break;
    }
    graphic->CrossFadeColor(c * colors_.colorMultiplier, instant ? 0 : colors_.fadeDuration);
}

void Selectable::OnPointerDown(PointerEventData&) {
    if (!IsInteractable()) {
        return;
    }
    pointerDown_ = true;
    Select();
    RefreshState();
}

void Selectable::OnPointerUp(PointerEventData&) {
    pointerDown_ = false;
    RefreshState();
}

void Selectable::OnPointerEnter(PointerEventData&) {
    pointerInside_ = true;
    RefreshState();
}

void Selectable::OnPointerExit(PointerEventData&) {
    pointerInside_ = false;
    RefreshState();
}

} // namespace eng
