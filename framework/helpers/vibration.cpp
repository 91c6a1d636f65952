#include "framework/helpers/vibration.h"

#include <algorithm>

#include "platform/base/log.h"
#include "platform/core/static_reset.h"
#include "platform/device/device.h"
#include "platform/storage/preferences.h"

namespace Torvik {

namespace {

struct VibrationState {
    bool setUp = false;
    std::shared_ptr<VibratorDevice> device;
    bool hasEffects = false;
};

VibrationState& State() {
    static VibrationState state = [] {
        eng::RegisterStaticReset([] { State() = VibrationState{}; });
        return VibrationState{};
    }();
    return state;
}

} // namespace

void Vibration::SetDevice(std::shared_ptr<VibratorDevice> device) {
    VibrationState& s = State();
    s = VibrationState{};
    s.device = std::move(device);
}

VibratorDevice* Vibration::Setup() {
    VibrationState& s = State();
    if (!s.setUp) {
        if (!s.device) {
            s.device = eng::Device::Vibrator();
        }
        s.hasEffects = s.device->ApiLevel() >= 26;
        s.setUp = true;
    }
    return s.device.get();
}

bool Vibration::Enabled() {
    return eng::Preferences::Current().GetInt(kEnabledKey, 1) > 0;
}

void Vibration::SetEnabled(bool enabled) {
    eng::Preferences::Current().SetInt(kEnabledKey, enabled ? 1 : 0);
}

bool Vibration::HasVibrator() {
    VibratorDevice* device = Setup();
    return device != nullptr && device->HasVibrator();
}

bool Vibration::HasAmplfire() {
    VibratorDevice* device = Setup();
    return device != nullptr && State().hasEffects && device->HasAmplitudeControl();
}

void Vibration::Vibrate(std::int64_t milliseconds) {
    Vibrate(milliseconds, 0, false);
}

void Vibration::Vibrate(std::int64_t milliseconds, int amplitude, bool cancel) {
    VibratorDevice* device = Setup();
    if (device == nullptr || !device->HasVibrator() || !Enabled()) {
        return;
    }
    if (cancel) {
        device->Cancel();
    }
    if (amplitude >= 1 && HasAmplfire()) {
        device->VibrateOneShot(milliseconds, std::clamp(amplitude, 1, 255));
    } else {
        device->Vibrate(milliseconds);
    }
}

void Vibration::Cancel() {
    VibratorDevice* device = Setup();
    if (device != nullptr && device->HasVibrator()) {
        device->Cancel();
    }
}

} // namespace Torvik
