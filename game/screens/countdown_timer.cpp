/*
 * Counts seconds down by each frame's game time and keeps the label in step.
 */
#include "game/screens/countdown_timer.h"

#include <cmath>
#include <cstdio>

#include "platform/core/time.h"
#include "platform/ui/text.h"

namespace Orra {

void CountdownTimer::Begin(float seconds) {
    remaining_ = seconds;
    running_ = true;
    Show();
}

void CountdownTimer::Update() {
    if (!running_) {
        return;
    }
    remaining_ -= eng::Time::DeltaTime();
    if (remaining_ <= 0) {
        remaining_ = 0;
        // The state is settled before the event, so a listener may call Begin and its new
        // countdown is not overwritten.
        running_ = false;
        Show();
        onEnd_.SafeInvoke();
        return;
    }
    Show();
}

void CountdownTimer::Show() {
    if (eng::Text* text = label.Get()) {
        text->SetText(Format(remaining_));
    }
}

std::string CountdownTimer::Format(float seconds) {
    // For example, 61.2 seconds becomes 62 and prints "01:02".
    const long total = seconds > 0 ? static_cast<long>(std::ceil(seconds)) : 0;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02ld:%02ld", total / 60, total % 60);
    return buffer;
}

} // namespace Orra
