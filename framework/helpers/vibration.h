#pragma once
// Vibrating the device when the player allows it: the preference "Vibration.Enabled" (values above
// 0 mean on; default on) switches it. The vibrator is the device's (eng::Device::vibrator(): the
// desktop logs what would vibrate, tests and headless runs have none) unless SetDevice replaced it.

#include <cstdint>
#include <memory>

#include "platform/device/vibrator.h"

namespace Torvik {

// The device's vibrator (platform/device/vibrator.h), under the names the game uses.
using VibratorDevice = eng::Vibrator;
using RecordingVibrator = eng::RecordingVibrator;

class Vibration {
public:
    static constexpr const char* kEnabledKey = "Vibration.Enabled";

    // Replaces the device (before first use, or in tests); null goes back to the device's vibrator.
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
