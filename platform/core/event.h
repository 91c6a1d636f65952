#pragma once
// Multicast events with subscription tokens.
//
// Invoking iterates a copy of the subscriber list taken when the invocation starts: subscribers
// added during an invocation are called from the next one on; a subscriber removed during an
// invocation (its token reset or destroyed) is not called any more, even later in the same pass,
// because its owner may already be gone. `Invoke` lets an exception reach the caller; `SafeInvoke`
// calls each subscriber separately and logs an exception before going on with the others.

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/log.h"

namespace eng {

namespace detail {
struct EventSlotBase {
    bool connected = true;
};
} // namespace detail

// Ends a subscription when reset or destroyed. Movable, not copyable.
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::weak_ptr<detail::EventSlotBase> slot) : slot_(std::move(slot)) {}
    Subscription(Subscription&&) noexcept = default;
    Subscription& operator=(Subscription&& o) noexcept {
        if (this != &o) {
            Reset();
            slot_ = std::move(o.slot_);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { Reset(); }

    void Reset() {
        if (auto s = slot_.lock()) {
            s->connected = false;
        }
        slot_.reset();
    }
    bool Connected() const {
        auto s = slot_.lock();
        return s && s->connected;
    }
    // Lets the subscription live as long as the event itself (for subscribers that never leave).
    void Release() { slot_.reset(); }

private:
    std::weak_ptr<detail::EventSlotBase> slot_;
};

// Keeps several subscriptions of one owner; they all end with it.
class SubscriptionBag {
public:
    void Add(Subscription s) { subs_.push_back(std::move(s)); }
    SubscriptionBag& operator+=(Subscription s) {
        Add(std::move(s));
        return *this;
    }
    void Clear() { subs_.clear(); }
    std::size_t size() const { return subs_.size(); }

private:
    std::vector<Subscription> subs_;
};

template <class... Args>
class Event {
public:
    using Fn = std::function<void(Args...)>;

    [[nodiscard]] Subscription Subscribe(Fn fn) {
        auto slot = std::make_shared<Slot>();
        slot->fn = std::move(fn);
        Compact();
        slots_.push_back(slot);
        return Subscription(slot);
    }
    // A subscriber that stays for the event's whole life.
    void SubscribeForever(Fn fn) { Subscribe(std::move(fn)).Release(); }

    void Invoke(Args... args) const {
        auto copy = slots_;
        for (const auto& s : copy) {
            if (s->connected) {
                s->fn(args...);
            }
        }
    }

    // Each subscriber separately; an exception is logged with the event's name and the rest still run.
    void SafeInvoke(Args... args) const {
        auto copy = slots_;
        for (const auto& s : copy) {
            if (!s->connected) {
                continue;
            }
            try {
                s->fn(args...);
            } catch (const std::exception& e) {
                Log::Error(std::string("Exception in event subscriber: ") + e.what());
            } catch (...) {
                Log::Error("Exception in event subscriber: unknown exception");
            }
        }
    }

    std::size_t SubscriberCount() const {
        std::size_t n = 0;
        for (const auto& s : slots_) {
            n += s->connected ? 1 : 0;
        }
        return n;
    }
    bool empty() const { return SubscriberCount() == 0; }
    void Clear() {
        for (auto& s : slots_) {
            s->connected = false;
        }
        slots_.clear();
    }

private:
    struct Slot : detail::EventSlotBase {
        Fn fn;
    };
    void Compact() {
        std::erase_if(slots_, [](const std::shared_ptr<Slot>& s) { return !s->connected; });
    }
    std::vector<std::shared_ptr<Slot>> slots_;
};

} // namespace eng
