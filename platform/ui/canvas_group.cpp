#include "platform/ui/canvas_group.h"

#include "platform/core/scene_object.h"
#include "platform/math/mathf.h"

namespace eng {

namespace {
// Calls `visit` for each enabled group that governs `object`, nearest first.
template <class F>
void ForEachGroup(const SceneObject& object, F&& visit) {
    for (const SceneObject* o = &object; o != nullptr; o = o->Parent()) {
        bool stop = false;
        for (const auto& c : o->Components()) {
            const auto* g = dynamic_cast<const CanvasGroup*>(c.get());
            if (g == nullptr || !g->Alive() || !g->Enabled()) {
                continue;
            }
            visit(*g);
            stop = stop || g->IgnoreParentGroups();
        }
        if (stop) {
            return;
        }
    }
}
} // namespace

void CanvasGroup::SetAlpha(float alpha) {
    alpha_ = Mathf::Clamp01(alpha);
}

float CanvasGroup::EffectiveAlpha(const eng::SceneObject& object) {
    float alpha = 1;
    ForEachGroup(object, [&](const CanvasGroup& g) { alpha *= Mathf::Clamp01(g.Alpha()); });
    return alpha;
}

bool CanvasGroup::IsInteractable(const eng::SceneObject& object) {
    bool interactable = true;
    ForEachGroup(object, [&](const CanvasGroup& g) { interactable = interactable && g.Interactable(); });
    return interactable;
}

bool CanvasGroup::BlocksRaycasts(const eng::SceneObject& object) {
    bool blocks = true;
    ForEachGroup(object, [&](const CanvasGroup& g) { blocks = blocks && g.BlocksRaycasts(); });
    return blocks;
}

} // namespace eng
