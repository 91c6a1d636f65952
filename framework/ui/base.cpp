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

bool Base::visible() const {
    return sceneObject().activeSelf();
}

void Base::SetVisible(bool visible) {
    sceneObject().SetActive(visible);
}

eng::RectTransform* Base::rectTransform() const {
    return sceneObject().GetComponent<eng::RectTransform>();
}

eng::RectTransform* Base::parentRectTransform() const {
    eng::SceneObject* parent = sceneObject().parent();
    return parent != nullptr ? parent->GetComponent<eng::RectTransform>() : nullptr;
}

void Base::DestroyObject(float delay) {
    eng::World& world = sceneObject().world();
    if (delay > 0) {
        world.Destroy(&sceneObject(), delay);
    } else {
        world.Destroy(&sceneObject());
    }
}

void Base::DestroyScript(float delay) {
    eng::World& world = sceneObject().world();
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
