#pragma once
// The device vibrator, behind an interface: the phone back end talks to the platform's vibrator
// service; the desktop and the tests use RecordingVibrator, which keeps and logs what would vibrate.
// Switched by the preference "Vibration.Enabled" (values above 0 mean on; default on).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Torvik {

class VibratorDevice {
public:
    virtual ~VibratorDevice() = default;
    // The platform's API level; one-shot effects with an amplitude exist from level 26 on.
    virtual int apiLevel() const = 0;
    virtual bool hasVibrator() const = 0;
    virtual bool hasAmplitudeControl() const = 0;
    // At the default strength.
    virtual void Vibrate(std::int64_t milliseconds) = 0;
    // Amplitude 1..255.
    virtual void VibrateOneShot(std::int64_t milliseconds, int amplitude) = 0;
    virtual void Cancel() = 0;
};

// Keeps every call and logs it ("[Vibration] ..."): the desktop stand-in and the test double.
class RecordingVibrator final : public VibratorDevice {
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

    int apiLevel() const override { return settings_.apiLevel; }
    bool hasVibrator() const override { return settings_.hasVibrator; }
    bool hasAmplitudeControl() const override { return settings_.hasAmplitudeControl; }
    void Vibrate(std::int64_t milliseconds) override;
    void VibrateOneShot(std::int64_t milliseconds, int amplitude) override;
    void Cancel() override;

    const std::vector<Call>& calls() const { return calls_; }

private:
    Settings settings_;
    std::vector<Call> calls_;
};

class Vibration {
public:
    static constexpr const char* kEnabledKey = "Vibration.Enabled";

    // Replaces the device (before first use, or in tests); null goes back to the default recorder.
    static void SetDevice(std::shared_ptr<VibratorDevice> device);

    static bool Enabled();
    static void SetEnabled(bool enabled);
    static bool HasVibrator();
    // The effect class is present (API level 26 on) and the vibrator controls its amplitude.
    static bool HasAmplfire();

    static void Vibrate(std::int64_t milliseconds);
    // Only when set up, with a vibrator and while enabled: optionally cancels what runs, then either
    // vibrates once with the amplitude clamped to 1..255 (amplitude at least 1 and amplitude control
    // present) or for `milliseconds` at the default strength.
    static void Vibrate(std::int64_t milliseconds, int amplitude, bool cancel);
    static void Cancel();

private:
    static VibratorDevice* Setup();
};

} // namespace Torvik
