#include "framework/helpers/task_ex.h"

namespace Torvik::TaskEx {

eng::Task<> Yield() {
    co_await eng::NextFrame{};
}

eng::Task<> DelayInSeconds(double seconds) {
    co_await eng::WaitForSecondsRealtime{seconds > 0 ? seconds : 0};
}

} // namespace Torvik::TaskEx
