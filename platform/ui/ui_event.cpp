#include "platform/ui/ui_event.h"

#include "platform/base/log.h"
#include "platform/core/static_reset.h"

namespace eng {

namespace {
UiEventCalls::Resolver& StoredResolver() {
    static UiEventCalls::Resolver resolver;
    return resolver;
}
} // namespace

void UiEventCalls::SetResolver(Resolver resolver) {
    static const bool registered = [] {
        RegisterStaticReset([] { StoredResolver() = nullptr; });
        return true;
    }();
    (void)registered;
    StoredResolver() = std::move(resolver);
}

bool UiEventCalls::HasResolver() {
    return static_cast<bool>(StoredResolver());
}

void UiEventCalls::Run(const PersistentCall& call, int arg) {
    SceneObject* target = call.target.Get();
    if (target == nullptr || !target->Alive()) {
        return;
    }
    const Resolver& resolver = StoredResolver();
    if (!resolver) {
        Log::Warning("UI event call \"" + call.method + "\" on '" + target->Name() +
                     "' skipped: no resolver installed");
        return;
    }
    try {
        if (!resolver(*target, call.method, arg)) {
            Log::Warning("UI event call \"" + call.method + "\" on '" + target->Name() + "': unknown method");
        }
    } catch (const std::exception& e) {
        Log::Error("Exception in UI event call \"" + call.method + "\" on '" + target->Name() + "': " + e.what());
    }
}

} // namespace eng
