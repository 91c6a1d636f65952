#include "platform/core/time.h"

#include <algorithm>
#include <cmath>

#include "platform/core/world.h"

namespace eng {

FrameTiming FrameClock::Advance(double realElapsed, float timeScale) {
    FrameTiming t;
    if (!(realElapsed > 0)) { // also catches NaN
        realElapsed = 0;
    }
    if (!(timeScale > 0)) {
        timeScale = 0;
    }
    double unscaled = std::min(realElapsed, static_cast<double>(settings_.maximumDeltaTime));
    t.unscaledDeltaTime = static_cast<float>(unscaled);
    t.deltaTime = static_cast<float>(unscaled * timeScale);
    accumulator_ += static_cast<double>(t.deltaTime);
    const double step = settings_.fixedDeltaTime;
    // A tiny tolerance keeps 0.1 s made of five 0.02 s frames from missing its fifth step to rounding.
    const double eps = step * 1e-6;
    int steps = 0;
    while (accumulator_ + eps >= step) {
        accumulator_ -= step;
        ++steps;
    }
    if (accumulator_ < 0) {
        accumulator_ = 0;
    }
    if (steps > settings_.maxFixedStepsPerFrame) {
        steps = settings_.maxFixedStepsPerFrame;
        t.stepsDropped = true;
    }
    t.fixedSteps = steps;
    t.fixedAlpha = static_cast<float>(std::clamp(accumulator_ / step, 0.0, 0.999999));
    return t;
}

void FrameClock::SetFixedDeltaTime(float seconds) {
    if (seconds > 0) {
        settings_.fixedDeltaTime = seconds;
    }
}

namespace {
TimeState& State() {
    return World::Current().Time();
}
} // namespace

float Time::DeltaTime() {
    return State().inFixedStep ? State().fixedDeltaTime : State().deltaTime;
}
float Time::UnscaledDeltaTime() {
    return State().unscaledDeltaTime;
}
float Time::FixedDeltaTime() {
    return State().fixedDeltaTime;
}
void Time::SetFixedDeltaTime(float seconds) {
    World::Current().SetFixedDeltaTime(seconds);
}
double Time::GetTime() {
    return State().inFixedStep ? State().fixedTime : State().time;
}
double Time::UnscaledTime() {
    return State().unscaledTime;
}
double Time::RealtimeSinceStartup() {
    return World::Current().RealClock().Now();
}
float Time::TimeScale() {
    return State().timeScale;
}
void Time::SetTimeScale(float scale) {
    State().timeScale = scale > 0 ? scale : 0;
}
std::int64_t Time::FrameCount() {
    return State().frameCount;
}
int Time::TargetFrameRate() {
    return State().targetFrameRate;
}
void Time::SetTargetFrameRate(int fps) {
    State().targetFrameRate = fps;
}

} // namespace eng
