#include "platform/ui/canvas_group.h"

#include "platform/core/scene_object.h"
#include "platform/math/mathf.h"

namespace eng {

namespace {
// Calls `visit` for each enabled group that governs `object`, nearest first.
template <class F>
void ForEachGroup(const SceneObject& object, F&& visit) {
    for (const SceneObject* o = &object; o != nullptr; o = o->parent()) {
        bool stop = false;
        for (const auto& c : o->components()) {
            const auto* g = dynamic_cast<const CanvasGroup*>(c.get());
            if (g == nullptr || !g->alive() || !g->enabled()) {
                continue;
            }
            visit(*g);
            stop = stop || g->ignoreParentGroups();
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

float CanvasGroup::EffectiveAlpha(const SceneObject& object) {
    float alpha = 1;
    ForEachGroup(object, [&](const CanvasGroup& g) { alpha *= Mathf::Clamp01(g.alpha()); });
    return alpha;
}

bool CanvasGroup::IsInteractable(const SceneObject& object) {
    bool interactable = true;
    ForEachGroup(object, [&](const CanvasGroup& g) { interactable = interactable && g.interactable(); });
    return interactable;
}

bool CanvasGroup::BlocksRaycasts(const SceneObject& object) {
    bool blocks = true;
    ForEachGroup(object, [&](const CanvasGroup& g) { blocks = blocks && g.blocksRaycasts(); });
    return blocks;
}

} // namespace eng
