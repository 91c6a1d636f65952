#include "platform/core/routine.h"

#include <algorithm>

#include "platform/base/log.h"
#include "platform/core/world.h"

namespace eng {

namespace {
// Frame deltas are floats summed into doubles: five 0.02 s frames make 0.0999999978 s. A wait ends
// when the clock is within a microsecond of its end.
constexpr double kTimeTolerance = 1e-6;
} // namespace

Scheduler& Scheduler::Current() {
    return World::Current().Scheduler();
}

void LogUnobservedTaskException(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        Log::Error(std::string("Unobserved exception in a task: ") + ex.what());
    } catch (...) {
        Log::Error("Unobserved exception in a task");
    }
}

Scheduler::~Scheduler() {
    Clear();
}

RoutineHandle Scheduler::Start(Routine routine, Behaviour* owner) {
    auto h = routine.Release();
    if (!h) {
        return {};
    }
    auto record = std::make_unique<RoutineRecord>();
    RoutineRecord* r = record.get();
    r->id = nextId_++;
    r->owner = owner;
    r->ownerRef = owner;
    r->root = h;
    r->waiting = h;
    h.promise().record = r;
    records_.push_back(std::move(record));
    if (owner != nullptr) {
        ++owner->routineCount_;
    }
    Resume(r);
    RoutineHandle handle{r->id};
    Collect();
    return handle;
}

void Scheduler::Resume(RoutineRecord* r) {
    r->kind = WaitKind::None;
    r->predicate = nullptr;
    r->running = true;
    ++busy_;
    auto h = r->waiting;
    h.resume();
    --busy_;
    r->running = false;
    auto root = std::coroutine_handle<Routine::promise_type>::from_address(r->root.address());
    if (r->done || root.done()) {
        r->done = true;
        if (auto e = root.promise().exception) {
            std::string who = r->ownerRef ? " of '" + r->owner->Name() + "'" : std::string();
            try {
                std::rethrow_exception(e);
            } catch (const std::exception& ex) {
                Log::Error("Exception in routine" + who + ": " + ex.what());
            } catch (...) {
                Log::Error("Exception in routine" + who);
            }
        }
    }
    if (r->stopRequested) {
        r->done = true;
    }
}

void Scheduler::DestroyRecord(RoutineRecord* r) {
    if (r->root) {
        r->root.destroy();
        r->root = {};
    }
    if (r->owner != nullptr && r->ownerRef) {
        --r->owner->routineCount_;
    }
    r->owner = nullptr;
    r->done = true;
}

void Scheduler::Collect() {
    if (busy_ > 0) {
        return; // a pass or a routine is on the stack; collected when it returns
    }
    std::erase_if(records_, [this](const std::unique_ptr<RoutineRecord>& r) {
        if (r->done && !r->running) {
            DestroyRecord(r.get());
            return true;
        }
        return false;
    });
}

void Scheduler::Stop(RoutineHandle handle) {
    for (auto& r : records_) {
        if (r->id == handle.id && !r->done) {
            if (r->running) {
                r->stopRequested = true; // destroyed once it yields
            } else {
                r->done = true;
            }
        }
    }
    if (!clearing_) {
        Collect();
    }
}

void Scheduler::StopAllOf(const Behaviour* owner) {
    bool anyRunning = false;
    for (auto& r : records_) {
        if (r->owner == owner && !r->done) {
            if (r->running) {
                r->stopRequested = true;
            } else {
                r->done = true;
            }
        }
        anyRunning = anyRunning || r->running;
    }
    if (!anyRunning) {
        Collect();
    } else {
        // A routine is on the stack: drop the others' frames now, the running one after it yields.
        for (auto& r : records_) {
            if (r->owner == owner && r->done && !r->running && r->root) {
                DestroyRecord(r.get());
            }
        }
    }
}

bool Scheduler::IsRunning(RoutineHandle handle) const {
    for (const auto& r : records_) {
        if (r->id == handle.id) {
            return !r->done && !r->stopRequested;
        }
    }
    return false;
}

std::size_t Scheduler::RoutineCount() const {
    std::size_t n = 0;
    for (const auto& r : records_) {
        n += (!r->done && !r->stopRequested) ? 1 : 0;
    }
    return n;
}

Scheduler::Pending Scheduler::MakePending(WaitSpec spec) const {
    Pending p;
    p.kind = spec.kind;
    const TimeState& t = World::Current().Time();
    switch (spec.kind) {
    case WaitKind::GameSeconds:
        p.until = t.time + spec.seconds;
        break;
    case WaitKind::UnscaledSeconds:
        p.until = t.unscaledTime + spec.seconds;
        break;
    case WaitKind::RealSeconds:
        p.until = World::Current().RealClock().Now() + spec.seconds;
        break;
    default:
        break;
    }
    p.frame = t.frameCount;
    p.predicate = std::move(spec.predicate);
    return p;
}

bool Scheduler::Ready(const Pending& p, bool endOfFramePass) const {
    const TimeState& t = World::Current().Time();
    if (endOfFramePass) {
        return p.kind == WaitKind::EndOfFrame;
    }
    // A wait that started during this frame's routine pass resumes on a later frame at the earliest.
    if (p.frame >= t.frameCount && p.kind != WaitKind::EndOfFrame) {
        return false;
    }
    switch (p.kind) {
    case WaitKind::GameSeconds:
        return t.time + kTimeTolerance >= p.until;
    case WaitKind::UnscaledSeconds:
        return t.unscaledTime + kTimeTolerance >= p.until;
    case WaitKind::RealSeconds:
        return World::Current().RealClock().Now() + kTimeTolerance >= p.until;
    case WaitKind::NextFrame:
        return true;
    case WaitKind::Until:
        return !p.predicate || p.predicate();
    case WaitKind::EndOfFrame:
    case WaitKind::None:
        return false;
    }
    return false;
}

void Scheduler::SuspendRoutine(RoutineRecord* record, std::coroutine_handle<> h, WaitSpec spec) {
    Pending p = MakePending(std::move(spec));
    record->waiting = h;
    record->kind = p.kind;
    record->until = p.until;
    record->frame = p.frame;
    record->predicate = std::move(p.predicate);
}

void Scheduler::SuspendFree(std::coroutine_handle<> h, WaitSpec spec) {
    free_.push_back({h, MakePending(std::move(spec))});
}

void Scheduler::RegisterTaskFrame(void* frameAddress) {
    taskFrames_.push_back(frameAddress);
}

void Scheduler::UnregisterTaskFrame(void* frameAddress) {
    if (clearing_) {
        return;
    }
    auto it = std::find(taskFrames_.begin(), taskFrames_.end(), frameAddress);
    if (it != taskFrames_.end()) {
        *it = taskFrames_.back();
        taskFrames_.pop_back();
    }
}

void Scheduler::RunPass(bool endOfFrame) {
    ++busy_;
    // Routines: only those that existed when the pass began.
    const std::size_t n = records_.size();
    for (std::size_t i = 0; i < n; ++i) {
        RoutineRecord* r = records_[i].get();
        if (r->done || r->running || r->stopRequested) {
            continue;
        }
        Pending p{r->kind, r->until, r->frame, r->predicate};
        bool ready = false;
        try {
            ready = Ready(p, endOfFrame);
        } catch (const std::exception& e) {
            Log::Error(std::string("Exception in a routine's wait condition: ") + e.what());
            r->done = true;
        }
        if (ready) {
            Resume(r);
        }
    }
    // Task waits.
    if (!free_.empty()) {
        std::vector<FreeWait> waiting;
        waiting.swap(free_);
        std::vector<std::coroutine_handle<>> ready;
        for (auto& w : waiting) {
            bool ok = false;
            try {
                ok = Ready(w.wait, endOfFrame);
            } catch (...) {
                ok = true; // let the task observe the failure by running on
            }
            if (ok) {
                ready.push_back(w.handle);
            } else {
                free_.push_back(std::move(w));
            }
        }
        for (auto h : ready) {
            h.resume();
        }
    }
    --busy_;
    Collect();
}

void Scheduler::RunFramePass() {
    RunPass(false);
}
void Scheduler::RunEndOfFramePass() {
    RunPass(true);
}

void Scheduler::Clear() {
    clearing_ = true;
    for (auto& r : records_) {
        DestroyRecord(r.get());
    }
    records_.clear();
    free_.clear();
    std::vector<void*> frames;
    frames.swap(taskFrames_);
    for (void* f : frames) {
        std::coroutine_handle<>::from_address(f).destroy();
    }
    clearing_ = false;
}

} // namespace eng
