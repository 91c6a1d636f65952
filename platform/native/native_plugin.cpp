#include "platform/native/native_plugin.h"

#include <mutex>

#include "platform/base/log.h"
#include "platform/core/static_reset.h"

namespace eng {

namespace {

class NullPlugin final : public NativePlugin {
public:
    std::shared_ptr<NativeObject> CreateObject(std::string_view className) override {
        std::call_once(warned_, [&] {
            Log::Warning("No native plug-in is installed: " + std::string(className) + " and every service are absent");
        });
        return nullptr;
    }
    void SetMessageSink(NativeMessageSink) override {}

private:
    std::once_flag warned_;
};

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
        Installed() = std::make_unique<NullPlugin>();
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
