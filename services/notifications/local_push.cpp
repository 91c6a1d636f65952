#include "services/notifications/local_push.h"

#include <string_view>

#include "platform/base/log.h"
#include "platform/core/startup.h"
#include "platform/core/static_reset.h"
#include "platform/storage/preferences.h"
#include "services/analytics/analytics.h"
#include "services/analytics/config.h"
#include "services/loader/loader.h"
#include "services/notifications/mobile_notification.h"
#include "services/notifications/notification_names.h"
#include "text/local_kit.h"

namespace Infrastructure {

namespace {

struct PushState {
    // Subscribed once per run: a second load-completed listener must not schedule twice.
    bool subscribed = false;
};

PushState& State() {
    static PushState* state = [] {
        auto* s = new PushState();
        eng::RegisterStaticReset([s] { *s = PushState(); });
        return s;
    }();
    return *state;
}

void ReportOpening() {
    const std::optional<MobileNotification::UserData>& opened = MobileNotification::ReceivedUserData();
    if (!opened) {
        return;
    }
    // The title came from outside; analytics writes every text value as an escaped JSON string.
    Analytics::Design::NewEvent(Analytics::Provider::Default, std::string(NotificationNames::kOpenEvent), true,
                                {NotificationNames::kOpenTitle, opened->title, NotificationNames::kOpenDelay,
                                 std::to_string(opened->delayTime)});
}

void ApplyRemote() {
    const std::string remote = Analytics::RemoteConfig::Get(std::string(RemoteConfigNames::kNotifications), "");
    if (remote.size() < NotificationNames::kMinRemoteLength) {
        return;
    }
    eng::Log::Info(std::string(NotificationNames::kRemoteReceived) + remote);
    Model::Notifications parsed;
    if (eng::Result read = eng::FromJson(remote, parsed); !read) {
        eng::Log::Error(std::string(NotificationNames::kLogPrefix) + std::string(NotificationNames::kBadRemote) +
                        read.Message());
        return;
    }
    if (parsed.notifications > 0) {
        Config::Notifications() = std::move(parsed);
    }
}

} // namespace

void LocalPush::Initialize() {
    Loader::AddOnLoadCompleted(&LocalPush::OnLoadCompleted);
}

void LocalPush::RegisterStartupHooks() {
    eng::Startup::Add(eng::StartupPhase::AfterSceneLoad, "LocalPush.Initialize", &LocalPush::Initialize);
}

void LocalPush::OnLoadCompleted() {
    ReportOpening();
    PushState& s = State();
    if (!s.subscribed) {
        s.subscribed = true;
        MobileNotification::OnScheduleNotification().SubscribeForever(&LocalPush::ScheduleNotifications);
    }
    eng::Log::Info(std::string(NotificationNames::kInitialized));
    ApplyRemote();
}

void LocalPush::ScheduleNotifications() {
    eng::Preferences& prefs = eng::Preferences::Current();
    const std::vector<Model::Notifications::Item>& items = Config::Notifications().items;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Model::Notifications::Item& item = items[i];
        if (item.texts.empty()) {
            continue;
        }
        const std::string key = IndexKey(i);
        const std::int32_t counter = prefs.GetInt(key, 0);
        // Wraps at the largest int instead of overflowing; the rotation only needs the remainder.
        prefs.SetInt(key, counter == INT32_MAX ? 0 : counter + 1);
        const std::string& text = item.texts[TextIndex(counter, item.texts.size())];
        if (text.find(NotificationNames::kTextSeparator) != std::string::npos) {
            MobileNotification::SendNotification(item.delaySeconds, text, NotificationNames::kIcon);
        } else if (Torvik::LocalKit::Exist(text)) {
            MobileNotification::SendNotification(item.delaySeconds, Torvik::LocalKit::Get(text),
                                                 NotificationNames::kIcon);
        }
    }
}

std::string LocalPush::IndexKey(std::size_t position) {
    return std::string(NotificationNames::kIndexKeyPrefix) + std::to_string(position) +
           std::string(NotificationNames::kIndexKeySuffix);
}

std::size_t LocalPush::TextIndex(std::int32_t counter, std::size_t count) {
    const auto n = static_cast<std::int64_t>(count);
    const std::int64_t r = static_cast<std::int64_t>(counter) % n;
    return static_cast<std::size_t>(r < 0 ? r + n : r);
}

} // namespace Infrastructure
