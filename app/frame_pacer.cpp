#include "app/frame_pacer.h"

namespace orra::app {

double FramePacer::Period(int targetFrameRate) {
    return 1.0 / (targetFrameRate > 0 ? targetFrameRate : kDefaultFrameRate);
}

FramePacer::Wait FramePacer::AfterFrame(double now, double period) {
    deadline_ += period;
    if (now - deadline_ >= period) {
        deadline_ = now;
        return {now, true};
    }
    return {deadline_ > now ? deadline_ : now, false};
}

} // namespace orra::app
