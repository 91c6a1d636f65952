#pragma once
// Frame-stepped routines and awaitable tasks on C++20 coroutines. Main thread only.
//
// A `Routine` belongs to a behaviour (`Behaviour::StartRoutine`, see world.h) and runs synchronously
// up to its first wait. It is dropped, unresumed and with its frame destroyed, when its behaviour's
// object is deactivated or destroyed (disabling the behaviour does not stop it). Waits:
//   co_await WaitForSeconds{s};          game time (stops while the time scale is 0)
//   co_await WaitForSecondsUnscaled{s};  unscaled frame time
//   co_await WaitForSecondsRealtime{s};  real time since start
//   co_await NextFrame{};                the routine pass of the next frame
//   co_await EndOfFrame{};               after rendering, this frame
//   co_await WaitUntil{[] { return cond; }};
//   co_await OtherRoutine();             runs a nested routine to its end (same owner)
//   co_await someTask;                   waits for a Task; its exception reaches this routine
// Every wait lasts at least until the next routine pass, even for 0 seconds.
//
// A `Task<T>` starts at once, belongs to no object, and carries its result or exception to whoever
// awaits it, on the main thread. `TaskSource<T>` completes a task from outside (an HTTP reply, a
// native callback: post to the main thread first).

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/object.h"

namespace eng {

class Behaviour;

enum class WaitKind : std::uint8_t { None, GameSeconds, UnscaledSeconds, RealSeconds, NextFrame, EndOfFrame, Until };

struct WaitSpec {
    WaitKind kind = WaitKind::None;
    double seconds = 0;
    std::function<bool()> predicate;
};

struct WaitForSeconds {
    double seconds;
};
struct WaitForSecondsUnscaled {
    double seconds;
};
struct WaitForSecondsRealtime {
    double seconds;
};
struct NextFrame {};
struct EndOfFrame {};
struct WaitUntil {
    std::function<bool()> predicate;
};
struct WaitWhile {
    std::function<bool()> predicate;
};

class Routine;
struct RoutineRecord;

// Identifies a started routine; stays valid (and harmless) after the routine ended.
struct RoutineHandle {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
};

// Runs routines and the waits of tasks; one per world.
class Scheduler {
public:
    Scheduler() = default;
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    RoutineHandle Start(Routine routine, Behaviour* owner);
    // Stops a routine; inside its own body the frame is destroyed once it yields.
    void Stop(RoutineHandle handle);
    void StopAllOf(const Behaviour* owner);
    bool IsRunning(RoutineHandle handle) const;
    std::size_t RoutineCount() const;

    // The frame's routine pass (time, frame and condition waits) and the end-of-frame pass.
    void RunFramePass();
    void RunEndOfFramePass();

    // Destroys every routine and suspended task (world teardown).
    void Clear();

    // Used by the awaitables.
    void SuspendRoutine(RoutineRecord* record, std::coroutine_handle<> h, WaitSpec spec);
    void SuspendFree(std::coroutine_handle<> h, WaitSpec spec);
    void RegisterTaskFrame(void* frameAddress);
    void UnregisterTaskFrame(void* frameAddress);

    static Scheduler& Current();

private:
    struct Pending {
        WaitKind kind = WaitKind::None;
        double until = 0;
        std::int64_t frame = 0;
        std::function<bool()> predicate;
    };
    struct FreeWait {
        std::coroutine_handle<> handle;
        Pending wait;
    };
    bool Ready(const Pending& p, bool endOfFramePass) const;
    Pending MakePending(WaitSpec spec) const;
    void Resume(RoutineRecord* r);
    void DestroyRecord(RoutineRecord* r);
    void Collect();
    void RunPass(bool endOfFrame);

    std::vector<std::unique_ptr<RoutineRecord>> records_;
    std::vector<FreeWait> free_;
    std::vector<void*> taskFrames_;
    std::uint64_t nextId_ = 1;
    int busy_ = 0; // passes and resumed routines on the stack; records are collected only at 0
    bool clearing_ = false;

    friend struct RoutineRecord;
};

struct RoutineRecord {
    std::uint64_t id = 0;
    Behaviour* owner = nullptr;
    Ref<Behaviour> ownerRef;
    std::coroutine_handle<> root;
    std::coroutine_handle<> waiting;
    WaitKind kind = WaitKind::None;
    double until = 0;
    std::int64_t frame = 0;
    std::function<bool()> predicate;
    bool running = false;
    bool done = false;
    bool stopRequested = false;
};

class [[nodiscard]] Routine {
public:
    struct promise_type {
        RoutineRecord* record = nullptr;
        std::coroutine_handle<> continuation;
        std::exception_ptr exception;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
                auto& p = h.promise();
                if (p.continuation) {
                    return p.continuation;
                }
                if (p.record != nullptr) {
                    p.record->done = true;
                }
                return std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { exception = std::current_exception(); }
    };

    Routine() = default;
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_) {
                h_.destroy();
            }
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    ~Routine() {
        if (h_) {
            h_.destroy();
        }
    }
    explicit operator bool() const { return static_cast<bool>(h_); }

    // Awaiting a routine from a routine runs it nested, to its end.
    struct NestedAwaiter {
        std::coroutine_handle<promise_type> child;
        bool await_ready() noexcept { return !child || child.done(); }
        std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> parent) noexcept {
            child.promise().record = parent.promise().record;
            child.promise().continuation = parent;
            return child;
        }
        void await_resume() {
            if (child && child.promise().exception) {
                std::rethrow_exception(child.promise().exception);
            }
        }
    };
    NestedAwaiter operator co_await() & { return {h_}; }
    NestedAwaiter operator co_await() && { return {h_}; }

private:
    friend class Scheduler;
    explicit Routine(std::coroutine_handle<promise_type> h) : h_(h) {}
    std::coroutine_handle<promise_type> Release() { return std::exchange(h_, {}); }
    std::coroutine_handle<promise_type> h_;
};

namespace detail {

template <class P>
void SuspendOn(std::coroutine_handle<P> h, WaitSpec spec) {
    if constexpr (std::is_same_v<P, Routine::promise_type>) {
        Scheduler::Current().SuspendRoutine(h.promise().record, h, std::move(spec));
    } else {
        Scheduler::Current().SuspendFree(h, std::move(spec));
    }
}

struct WaitAwaiter {
    WaitSpec spec;
    bool await_ready() const noexcept { return false; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
        SuspendOn(h, std::move(spec));
    }
    void await_resume() const noexcept {}
};

} // namespace detail

inline detail::WaitAwaiter operator co_await(WaitForSeconds w) {
    return {{WaitKind::GameSeconds, w.seconds, {}}};
}
inline detail::WaitAwaiter operator co_await(WaitForSecondsUnscaled w) {
    return {{WaitKind::UnscaledSeconds, w.seconds, {}}};
}
inline detail::WaitAwaiter operator co_await(WaitForSecondsRealtime w) {
    return {{WaitKind::RealSeconds, w.seconds, {}}};
}
inline detail::WaitAwaiter operator co_await(NextFrame) {
    return {{WaitKind::NextFrame, 0, {}}};
}
inline detail::WaitAwaiter operator co_await(EndOfFrame) {
    return {{WaitKind::EndOfFrame, 0, {}}};
}
inline detail::WaitAwaiter operator co_await(WaitUntil w) {
    return {{WaitKind::Until, 0, std::move(w.predicate)}};
}
inline detail::WaitAwaiter operator co_await(WaitWhile w) {
    auto p = std::move(w.predicate);
    return {{WaitKind::Until, 0, [p = std::move(p)] { return !p(); }}};
}

// ---------------------------------------------------------------------------------------------
// Tasks

void LogUnobservedTaskException(std::exception_ptr e);

template <class T>
struct TaskState {
    bool done = false;
    bool observed = false;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    std::exception_ptr error;
    std::coroutine_handle<> continuation;

    ~TaskState() {
        if (error && !observed) {
            LogUnobservedTaskException(error);
        }
    }
    void Complete() {
        done = true;
        if (auto c = std::exchange(continuation, {})) {
            c.resume();
        }
    }
};

template <class T = void>
class Task;

namespace detail {

template <class T>
struct TaskPromiseBase {
    std::shared_ptr<TaskState<T>> state = std::make_shared<TaskState<T>>();
    template <class U>
    void return_value(U&& v) {
        state->value.emplace(std::forward<U>(v));
    }
};
template <>
struct TaskPromiseBase<void> {
    std::shared_ptr<TaskState<void>> state = std::make_shared<TaskState<void>>();
    void return_void() {}
};

} // namespace detail

template <class T>
class [[nodiscard]] Task {
public:
    using State = TaskState<T>;

    struct promise_type : detail::TaskPromiseBase<T> {
        promise_type() {
            Scheduler::Current().RegisterTaskFrame(std::coroutine_handle<promise_type>::from_promise(*this).address());
        }
        ~promise_type() {
            Scheduler::Current().UnregisterTaskFrame(
                std::coroutine_handle<promise_type>::from_promise(*this).address());
        }
        Task get_return_object() { return Task(this->state); }
        std::suspend_never initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
                std::shared_ptr<State> s = h.promise().state;
                h.destroy(); // the frame owns itself; the result lives on in the shared state
                s->done = true;
                if (auto c = std::exchange(s->continuation, {})) {
                    return c;
                }
                return std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void unhandled_exception() { this->state->error = std::current_exception(); }
    };

    Task() = default;
    explicit Task(std::shared_ptr<State> state) : state_(std::move(state)) {}

    bool Valid() const { return state_ != nullptr; }
    bool IsDone() const { return state_ && state_->done; }
    bool IsFaulted() const { return state_ && state_->done && state_->error; }
    // The result of a finished task; rethrows its exception. Only after IsDone().
    decltype(auto) Result() const {
        state_->observed = true;
        if (state_->error) {
            std::rethrow_exception(state_->error);
        }
        if constexpr (!std::is_void_v<T>) {
            return *state_->value;
        }
    }

    struct Awaiter {
        std::shared_ptr<State> state;
        bool await_ready() const noexcept { return !state || state->done; }
        template <class P>
        void await_suspend(std::coroutine_handle<P> h) {
            if constexpr (std::is_same_v<P, Routine::promise_type>) {
                // A routine may be dropped while it waits: it polls instead of leaving a continuation.
                auto s = state;
                Scheduler::Current().SuspendRoutine(h.promise().record, h,
                                                    {WaitKind::Until, 0, [s] { return s->done; }});
            } else {
                state->continuation = h;
            }
        }
        decltype(auto) await_resume() const {
            state->observed = true;
            if (state->error) {
                std::rethrow_exception(state->error);
            }
            if constexpr (!std::is_void_v<T>) {
                return std::move(*state->value);
            }
        }
    };
    Awaiter operator co_await() const { return {state_}; }

    // A task that is already finished with a value.
    template <class U = T>
    static Task FromResult(U&& value) requires(!std::is_void_v<T>) {
        auto s = std::make_shared<State>();
        s->value.emplace(std::forward<U>(value));
        s->done = true;
        return Task(s);
    }

private:
    std::shared_ptr<State> state_;
};

// Completes a task from outside a coroutine. Main thread only: post to the main thread first.
template <class T = void>
class TaskSource {
public:
    TaskSource() : state_(std::make_shared<TaskState<T>>()) {}
    eng::Task<T> Task() const { return eng::Task<T>(state_); }
    bool Done() const { return state_->done; }

    template <class U = T>
    bool SetResult(U&& value) requires(!std::is_void_v<T>) {
        if (state_->done) {
            return false;
        }
        state_->value.emplace(std::forward<U>(value));
        state_->Complete();
        return true;
    }
    bool SetResult() requires std::is_void_v<T> {
        if (state_->done) {
            return false;
        }
        state_->Complete();
        return true;
    }
    bool SetException(std::exception_ptr e) {
        if (state_->done) {
            return false;
        }
        state_->error = std::move(e);
        state_->Complete();
        return true;
    }

private:
    std::shared_ptr<TaskState<T>> state_;
};

} // namespace eng
