#include "platform/device/vibrator.h"

#include <string>

#include "platform/base/log.h"

namespace eng {

void RecordingVibrator::Vibrate(std::int64_t milliseconds) {
    calls_.push_back({Call::Vibrate, milliseconds, 0});
    Log::Info("[Vibration] vibrate " + std::to_string(milliseconds) + " ms");
}

void RecordingVibrator::VibrateOneShot(std::int64_t milliseconds, int amplitude) {
    calls_.push_back({Call::OneShot, milliseconds, amplitude});
    Log::Info("[Vibration] one shot " + std::to_string(milliseconds) + " ms at amplitude " + std::to_string(amplitude));
}

void RecordingVibrator::Cancel() {
    calls_.push_back({Call::Cancel, 0, 0});
    Log::Info("[Vibration] cancel");
}

} // namespace eng
