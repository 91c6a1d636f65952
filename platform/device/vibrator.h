#pragma once
// The device vibrator. On a phone it is the platform's vibrator service; the desktop keeps and logs
// what would vibrate ("[Vibration] ..."); the null vibrator (tests, headless runs) has no motor.
//
// Contract for every implementation: calls come from the main thread, never fail and never block;
// calling Vibrate, VibrateOneShot or Cancel on a device without a vibrator is allowed and does nothing.

#include <cstdint>
#include <vector>

namespace eng {

class Vibrator {
public:
    virtual ~Vibrator() = default;
    // The platform's API level; one-shot effects with an amplitude exist from level 26 on.
    virtual int ApiLevel() const = 0;
    virtual bool HasVibrator() const = 0;
    virtual bool HasAmplitudeControl() const = 0;
    // At the default strength.
    virtual void Vibrate(std::int64_t milliseconds) = 0;
    // Amplitude 1..255; callers clamp.
    virtual void VibrateOneShot(std::int64_t milliseconds, int amplitude) = 0;
    virtual void Cancel() = 0;
};

// The desktop vibrator and the tests' double: keeps every call and logs it as one Info line.
class RecordingVibrator final : public Vibrator {
public:
    struct Settings {
        int apiLevel = 33;
        bool hasVibrator = true;
        bool hasAmplitudeControl = true;
    };
    struct Call {
        enum Kind { Vibrate, OneShot, Cancel } kind;
        std::int64_t milliseconds = 0;
        int amplitude = 0;
    };

    RecordingVibrator() = default;
    explicit RecordingVibrator(Settings settings) : settings_(settings) {}

    int ApiLevel() const override { return settings_.apiLevel; }
    bool HasVibrator() const override { return settings_.hasVibrator; }
    bool HasAmplitudeControl() const override { return settings_.hasAmplitudeControl; }
    void Vibrate(std::int64_t milliseconds) override;
    void VibrateOneShot(std::int64_t milliseconds, int amplitude) override;
    void Cancel() override;

    const std::vector<Call>& Calls() const { return calls_; }

private:
    Settings settings_;
    std::vector<Call> calls_;
};

// No motor: reports no vibrator and no amplitude control (API level 0); every call is accepted and
// ignored, silently.
class NullVibrator final : public Vibrator {
public:
    int ApiLevel() const override { return 0; }
    bool HasVibrator() const override { return false; }
    bool HasAmplitudeControl() const override { return false; }
    void Vibrate(std::int64_t) override {}
    void VibrateOneShot(std::int64_t, int) override {}
    void Cancel() override {}
};

} // namespace eng
