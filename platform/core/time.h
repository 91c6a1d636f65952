#pragma once
// Frame timing.
//
// `FrameClock` is pure: given the real time that passed since the previous frame it says how far
// game time and unscaled time advance and how many fixed steps to run. The world feeds it from a
// `RealClock` (the steady clock in the app, a manual one in tests) and publishes the result through
// the `Time` facade. Three readings stay separate: game time (scaled, stops at time scale 0),
// unscaled time (frame deltas without the scale) and real time since start (the clock itself).

#include <chrono>
#include <cstdint>

namespace eng {

struct FrameClockSettings {
    float fixedDeltaTime = 0.02f;   // seconds per fixed step
    float maximumDeltaTime = 0.25f; // a longer frame (a stall, a debugger stop) counts as this long
    int maxFixedStepsPerFrame = 8;  // steps beyond this are dropped, so a slow frame cannot spiral
};

struct FrameTiming {
    float unscaledDeltaTime = 0; // real frame time, clamped to [0, maximumDeltaTime]
    float deltaTime = 0;         // unscaledDeltaTime * timeScale
    int fixedSteps = 0;          // fixed steps to run this frame
    float fixedAlpha = 0;        // leftover fraction of a fixed step, in [0, 1), for interpolation
    bool stepsDropped = false;   // the cap removed steps this frame
};

class FrameClock {
public:
    explicit FrameClock(FrameClockSettings settings = {}) : settings_(settings) {}

    // Advances by `realElapsed` seconds of real time at the given time scale (negative counts as 0).
    FrameTiming Advance(double realElapsed, float timeScale);

    const FrameClockSettings& Settings() const { return settings_; }
    void SetFixedDeltaTime(float seconds);
    void Reset() { accumulator_ = 0; }
    double Accumulator() const { return accumulator_; }

private:
    FrameClockSettings settings_;
    double accumulator_ = 0; // scaled seconds not yet consumed by fixed steps
};

// Source of real time in seconds. The app uses the steady clock; tests and the deterministic
// fixed-delta mode advance a manual one.
class RealClock {
public:
    virtual ~RealClock() = default;
    virtual double Now() const = 0;
};

class SteadyRealClock final : public RealClock {
public:
    SteadyRealClock() : start_(std::chrono::steady_clock::now()) {}
    double Now() const override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }

private:
    std::chrono::steady_clock::time_point start_;
};

class ManualRealClock final : public RealClock {
public:
    double Now() const override { return now_; }
    void Advance(double seconds) { now_ += seconds; }
    void Set(double seconds) { now_ = seconds; }

private:
    double now_ = 0;
};

// What the `Time` facade reports; owned by the world.
struct TimeState {
    float deltaTime = 0;
    float unscaledDeltaTime = 0;
    float fixedDeltaTime = 0.02f;
    double time = 0;         // game time: sum of scaled frame deltas
    double unscaledTime = 0; // sum of unscaled frame deltas
    double fixedTime = 0;    // game time at the current fixed step
    double realtimeSinceStartup = 0;
    float timeScale = 1;
    std::int64_t frameCount = 0;
    int targetFrameRate = 60;
    bool inFixedStep = false;
};

// The time facade over the current world. Inside fixed-step callbacks `deltaTime()` is the fixed
// delta and `time()` the fixed-step time, so code written for either phase reads the step it runs in.
struct Time {
    static float DeltaTime();
    static float UnscaledDeltaTime();
    static float FixedDeltaTime();
    static void SetFixedDeltaTime(float seconds);
    static double GetTime();
    static double UnscaledTime();
    static double RealtimeSinceStartup();
    static float TimeScale();
    static void SetTimeScale(float scale); // clamped to >= 0
    static std::int64_t FrameCount();
    static int TargetFrameRate();
    static void SetTargetFrameRate(int fps);
};

} // namespace eng
