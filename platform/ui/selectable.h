#pragma once
// The base of the widgets the pointer operates (buttons, toggles, fields, sliders).
//
// A selectable reacts only while interactable: its own flag, the canvas groups above it, and being
// active and enabled. Its state (disabled, pressed while the pointer is down and inside, selected,
// highlighted while the pointer is inside, else normal) tints the target graphic with the state's
// colour times the multiplier, fading over `fadeDuration` seconds of unscaled time. The UI step
// re-evaluates the state every frame, so a canvas group turning off shows at once.

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/data/math_json.h"
#include "platform/math/color.h"
#include "platform/resources/template_field_context.h"
#include "platform/ui/graphic.h"
#include "platform/ui/pointer_events.h"

namespace eng {

enum class SelectionState { Normal = 0, Highlighted, Pressed, Selected, Disabled };
enum class SelectableTransition { None = 0, ColorTint = 1 };

struct ColorBlock {
    Color normalColor = Color::White();
    Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color selectedColor{0.96f, 0.96f, 0.96f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    float colorMultiplier = 1;
    float fadeDuration = 0.1f; // seconds
    ENG_FIELDS(normalColor, highlightedColor, pressedColor, selectedColor, disabledColor, colorMultiplier, fadeDuration)
};

class Selectable : public Behaviour,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler {
public:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    bool Interactable() const { return interactable_; }
    void SetInteractable(bool interactable);
    // The own flag, the canvas groups above, and active and enabled.
    bool IsInteractable() const;

    SelectableTransition Transition() const { return transition_; }
    void SetTransition(SelectableTransition transition) { transition_ = transition; }
    const ColorBlock& Colors() const { return colors_; }
    void SetColors(const ColorBlock& colors) { colors_ = colors; }
    // The graphic the transition tints; the Graphic of this object unless set.
    Graphic* TargetGraphic() const { return targetGraphic_.Get(); }
    void SetTargetGraphic(Graphic* graphic);

    SelectionState CurrentSelectionState() const;
    bool IsPointerInside() const { return pointerInside_; }
    bool IsPointerDown() const { return pointerDown_; }
    // Makes this the event system's selected object.
    void Select();
    bool IsSelected() const;
    // Called by the event system when the selection moves to or away from this object.
    virtual void OnSelect() {}
    virtual void OnDeselect() {}
    // Applies the transition when the state changed (the UI step calls it each frame).
    void RefreshState();

    void OnPointerDown(PointerEventData& data) override;
    void OnPointerUp(PointerEventData& data) override;
    void OnPointerEnter(PointerEventData& data) override;
    void OnPointerExit(PointerEventData& data) override;

protected:
    template <class Self, class V>
    static void VisitSelectable(Self& self, V& v) {
        v("interactable", self.interactable_);
        v("transition", self.transition_);
        v("colors", self.colors_);
        v("targetGraphic", self.targetGraphic_);
    }
    void ApplyState(SelectionState state, bool instant);

private:
    bool interactable_ = true;
    SelectableTransition transition_ = SelectableTransition::ColorTint;
    ColorBlock colors_;
    Ref<Graphic> targetGraphic_;
    bool pointerInside_ = false;
    bool pointerDown_ = false;
    bool stateApplied_ = false;
    SelectionState appliedState_ = SelectionState::Normal;
};

} // namespace eng
