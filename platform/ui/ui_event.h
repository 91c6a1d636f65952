#pragma once
// Events of UI widgets (a button's click, a toggle's new value).
//
// Two kinds of listeners:
//  - listeners added from code, called in the order they were added;
//  - authored calls read from templates: a target object, a method name and an int argument. This
//    layer cannot call a method by name, so a higher layer installs a resolver that does
//    (`UiEventCalls::SetResolver`); the authored calls run after the code listeners.
// Invoking calls every listener even when one throws (the exception is logged), so one faulty
// handler cannot leave a screen half-updated.
//
// In templates an event is an array of calls:
//     "onClick": [{"target": {"ref": 4}, "method": "Shop.Open", "intArg": 2}]
// With "dynamicArg": true, an event that carries an int or a bool (a toggle's value) passes that
// value instead of intArg.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/core/scene_object.h"
#include "platform/data/fields.h"
#include "platform/resources/template_field_context.h"

namespace eng {

struct PersistentCall {
    Ref<SceneObject> target;
    std::string method;
    int intArg = 0;
    bool dynamicArg = false;
    ENG_FIELDS(target, method, intArg, dynamicArg)
};

class UiEventCalls {
public:
    // Calls `method` on `target` with `arg`; returns false when it knows no such method.
    using Resolver = std::function<bool(SceneObject& target, std::string_view method, int arg)>;
    // Installed by the layer that knows the game's methods; reset between tests.
    static void SetResolver(Resolver resolver);
    static bool HasResolver();
    // Runs one authored call. A call whose target is gone is skipped silently (its screen closed);
    // without a resolver or for an unknown method a warning is logged.
    static void Run(const PersistentCall& call, int arg);
};

// An identifier of a listener added from code, for RemoveListener.
using UiListenerId = std::uint64_t;

template <class... Args>
class UiEvent {
public:
    using Fn = std::function<void(Args...)>;

    // Keeps the listener for the life of the event (the usual case: the widget and the screen that
    // listens die together).
    UiListenerId AddListener(Fn fn) {
        const UiListenerId id = nextId_++;
        listeners_.push_back({id, event_.Subscribe(std::move(fn))});
        return id;
    }
    void RemoveListener(UiListenerId id) {
        std::erase_if(listeners_, [id](const Listener& l) { return l.id == id; });
    }
    // Removes the listeners added from code; authored calls stay.
    void RemoveAllListeners() { listeners_.clear(); }
    // A listener that ends with the returned token (for listeners that outlive the widget's owner).
    [[nodiscard]] Subscription Subscribe(Fn fn) { return event_.Subscribe(std::move(fn)); }
    std::size_t ListenerCount() const { return event_.SubscriberCount(); }

    std::vector<PersistentCall>& PersistentCalls() { return calls_; }
    const std::vector<PersistentCall>& PersistentCalls() const { return calls_; }
    void AddPersistentCall(PersistentCall call) { calls_.push_back(std::move(call)); }

    void Invoke(Args... args) const {
        event_.SafeInvoke(args...);
        if (calls_.empty()) {
            return;
        }
        // Copied: a call may change the list (a screen rebuilding its buttons).
        const std::vector<PersistentCall> calls = calls_;
        for (const PersistentCall& call : calls) {
            UiEventCalls::Run(call, DynamicArg(call, args...));
        }
    }

private:
    struct Listener {
        UiListenerId id;
        Subscription subscription;
    };
    static int DynamicArg(const PersistentCall& call) { return call.intArg; }
    template <class A>
    static int DynamicArg(const PersistentCall& call, const A& a) {
        if constexpr (std::is_integral_v<A>) { // bool included
            return call.dynamicArg ? static_cast<int>(a) : call.intArg;
        } else {
            return call.intArg;
        }
    }
    template <class A, class B, class... Rest>
    static int DynamicArg(const PersistentCall& call, const A&, const B&, const Rest&...) {
        return call.intArg;
    }

    Event<Args...> event_;
    std::vector<Listener> listeners_;
    std::vector<PersistentCall> calls_;
    UiListenerId nextId_ = 1;
};

// Only the authored calls are written and read; listeners added from code are not data.
template <class... Args>
struct JsonTraits<UiEvent<Args...>> {
    static void Write(JsonWriter& writer, const UiEvent<Args...>& e) { WriteJson(writer, e.PersistentCalls()); }
    static bool Read(const json::Value& value, UiEvent<Args...>& out, ReadContext& context) {
        std::vector<PersistentCall> calls;
        if (!ReadJson(value, calls, context)) {
            return false;
        }
        out.PersistentCalls() = std::move(calls);
        return true;
    }
};

} // namespace eng
