#pragma once
// The registry every broadcastable widget joins: one static list per kind, so that a broadcaster can
// play, stop or shake every widget of that kind, or only those on objects with a given tag.
//
// Widgets join when they wake (not on their first frame), so a broadcast in the frame a widget was
// created still reaches it, and leave when destroyed. Broadcasts iterate a copy of the list: a
// widget's Play or Stop may create or destroy widgets of the same kind. The lists are cleared
// between tests (static_reset.h).

#include <algorithm>
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/scene_object.h"
#include "platform/core/static_reset.h"

namespace Torvik {

template <class T>
class BroadcastableBase : public eng::Behaviour {
public:
    // The registered widgets of this kind, in the order they joined.
    static const std::vector<T*>& All() { return Registry(); }

    // Calls `fn` on every registered widget (on a copy of the list) whose object carries `tag`, or
    // on all of them when `tag` is empty. A widget destroyed by an earlier call is skipped.
    template <class F>
    static void ForEachTagged(std::string_view tag, F&& fn) {
        const std::vector<T*> copy = Registry();
        for (T* widget : copy) {
            if (!IsRegistered(widget) || !widget->Alive() || !widget->SceneObject().Alive()) {
                continue;
            }
            if (tag.empty() || widget->SceneObject().CompareTag(tag)) {
                fn(*widget);
            }
        }
    }

    static bool IsRegistered(const T* widget) {
        const std::vector<T*>& all = Registry();
        return std::find(all.begin(), all.end(), widget) != all.end();
    }

protected:
    // Joins once; later calls do nothing.
    void JoinRegistry(T* self) {
        if (!IsRegistered(self)) {
            Registry().push_back(self);
        }
    }
    void LeaveRegistry(T* self) { std::erase(Registry(), self); }

private:
    static std::vector<T*>& Registry() {
        static std::vector<T*> all;
        static const bool hooked = [] {
            eng::RegisterStaticReset([] { Registry().clear(); });
            return true;
        }();
        (void)hooked;
        return all;
    }
};

} // namespace Torvik
