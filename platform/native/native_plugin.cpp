#include "platform/native/native_plugin.h"

#include <mutex>

#include "platform/core/static_reset.h"
#include "platform/native/simulated_plugin.h"

namespace eng {

namespace {

std::unique_ptr<NativePlugin>& Installed() {
    static std::unique_ptr<NativePlugin> plugin;
    return plugin;
}

// Tests start from no plug-in; registered once, the first time a plug-in is asked for.
void RegisterReset() {
    static std::once_flag once;
    std::call_once(once, [] { RegisterStaticReset([] { NativePlugin::ResetForTests(); }); });
}

} // namespace

NativePlugin& NativePlugin::Current() {
    RegisterReset();
    if (!Installed()) {
        Installed() = std::make_unique<SimulatedPlugin>();
    }
    return *Installed();
}

void NativePlugin::Install(std::unique_ptr<NativePlugin> plugin) {
    RegisterReset();
    Installed() = std::move(plugin);
}

void NativePlugin::ResetForTests() {
    Installed().reset();
}

} // namespace eng
