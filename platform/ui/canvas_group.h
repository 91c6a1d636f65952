#pragma once
// Fades and disables a whole UI subtree at once.
//
// The effective values of an object come from the enabled groups on it and on its parents up to the
// first group with ignoreParentGroups (included): alpha multiplies, interactable and blocksRaycasts
// hold only when every one of those groups allows them. Without groups: alpha 1, interactable, blocking.

#include "platform/core/component.h"
#include "platform/data/fields.h"

namespace eng {

class SceneObject;

class CanvasGroup final : public Behaviour {
public:
    float Alpha() const { return alpha_; }
    void SetAlpha(float alpha);
    bool Interactable() const { return interactable_; }
    void SetInteractable(bool interactable) { interactable_ = interactable; }
    // False lets the pointer through to whatever lies below the group's graphics.
    bool BlocksRaycasts() const { return blocksRaycasts_; }
    void SetBlocksRaycasts(bool blocks) { blocksRaycasts_ = blocks; }
    bool IgnoreParentGroups() const { return ignoreParentGroups_; }
    void SetIgnoreParentGroups(bool ignore) { ignoreParentGroups_ = ignore; }

    static float EffectiveAlpha(const eng::SceneObject& object);
    static bool IsInteractable(const eng::SceneObject& object);
    static bool BlocksRaycasts(const eng::SceneObject& object);

    template <class V>
    void VisitFields(V& v) {
        VisitAll(*this, v);
    }
    template <class V>
    void VisitFields(V& v) const {
        VisitAll(*this, v);
    }

private:
    template <class Self, class V>
    static void VisitAll(Self& self, V& v) {
        v("alpha", self.alpha_);
        v("interactable", self.interactable_);
        v("blocksRaycasts", self.blocksRaycasts_);
        v("ignoreParentGroups", self.ignoreParentGroups_);
    }

    float alpha_ = 1;
    bool interactable_ = true;
    bool blocksRaycasts_ = true;
    bool ignoreParentGroups_ = false;
};

} // namespace eng
