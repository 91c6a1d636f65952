#pragma once
// How clip events reach game code.
//
// C++ cannot call a method by name, so a component that handles clip events implements
// AnimationEventReceiver next to its component base and answers the names it knows:
//
//     class EnemyAnimationEventController : public Behaviour, public AnimationEventReceiver {
//     public:
//         void Kick();
//         void WeaponShoot();
//         bool OnAnimationEvent(std::string_view function, const AnimationEventArgs& args) override {
//             return AnimationEventMethods<EnemyAnimationEventController>{
//                 {"Kick", &EnemyAnimationEventController::Kick},
//                 {"WeaponShoot", &EnemyAnimationEventController::WeaponShoot},
//             }.Call(*this, function, args);
//         }
//     };
//
// An event goes to every receiver among the components of the animated object (the one holding
// the Animator or LegacyAnimation), in component order, enabled or not, as long as the object is
// active. A name that no receiver handles logs one warning per animated component and name.

#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/animation/animation_clip.h"

namespace eng {

class SceneObject;

class AnimationEventReceiver {
public:
    virtual ~AnimationEventReceiver() = default;
    // True when `function` names an event this receiver handles.
    virtual bool OnAnimationEvent(std::string_view function, const AnimationEventArgs& args) = 0;
};

// A per-class table of event names to member functions, taking no arguments or the event's arguments.
template <class T>
class AnimationEventMethods {
public:
    using Plain = void (T::*)();
    using WithArgs = void (T::*)(const AnimationEventArgs&);
    struct Entry {
        std::string_view name;
        Plain plain = nullptr;
        WithArgs withArgs = nullptr;
        Entry(std::string_view n, Plain p) : name(n), plain(p) {}
        Entry(std::string_view n, WithArgs w) : name(n), withArgs(w) {}
    };
    AnimationEventMethods(std::initializer_list<Entry> entries) : entries_(entries) {}

    bool Call(T& self, std::string_view function, const AnimationEventArgs& args) const {
        for (const Entry& e : entries_) {
            if (e.name == function) {
                if (e.plain != nullptr) {
                    (self.*e.plain)();
                } else {
                    (self.*e.withArgs)(args);
                }
                return true;
            }
        }
        return false;
    }

private:
    std::vector<Entry> entries_;
};

// Sends the event to the receivers on `object`; false when none handled it.
bool DispatchAnimationEvent(SceneObject& object, const AnimationEvent& event);

} // namespace eng
