#include "framework/ui/base.h"

#include <utility>

#include "platform/core/world.h"
#include "platform/ui/rect_transform.h"

namespace Torvik {

namespace {

eng::Routine WaitThenCall(double seconds, std::function<void()> callback) {
    co_await eng::WaitForSeconds{seconds};
    callback();
}

} // namespace

bool Base::Visible() const {
    return SceneObject().ActiveSelf();
}

void Base::SetVisible(bool visible) {
    SceneObject().SetActive(visible);
}

eng::RectTransform* Base::RectTransform() const {
    return SceneObject().GetComponent<eng::RectTransform>();
}

eng::RectTransform* Base::ParentRectTransform() const {
    eng::SceneObject* parent = SceneObject().Parent();
    return parent != nullptr ? parent->GetComponent<eng::RectTransform>() : nullptr;
}

void Base::DestroyObject(float delay) {
    eng::World& world = SceneObject().World();
    if (delay > 0) {
        world.Destroy(&SceneObject(), delay);
    } else {
        world.Destroy(&SceneObject());
    }
}

void Base::DestroyScript(float delay) {
    eng::World& world = SceneObject().World();
    if (delay > 0) {
        world.Destroy(this, delay);
    } else {
        world.Destroy(this);
    }
}

eng::RoutineHandle Base::DelayCall(float seconds, std::function<void()> callback) {
    if (!(seconds > kImmediateDelay)) {
        if (callback) {
            callback();
        }
        return {};
    }
    if (!callback) {
        return {};
    }
    return StartRoutine(WaitThenCall(seconds, std::move(callback)));
}

} // namespace Torvik
