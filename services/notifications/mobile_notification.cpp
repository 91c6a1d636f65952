#include "services/notifications/mobile_notification.h"

#include <chrono>
#include <cstdio>
#include <vector>

#include "framework/config/app_info.h"
#include "framework/helpers/composite_format.h"
#include "platform/base/log.h"
#include "platform/core/startup.h"
#include "platform/core/static_reset.h"
#include "platform/core/world.h"
#include "platform/storage/preferences.h"

namespace Infrastructure {

namespace {

struct NotificationState {
    bool localPushScheduled = false;
    std::optional<MobileNotification::UserData> receivedUserData;
    eng::Event<> onScheduleNotification;
    std::unique_ptr<NotificationService> service;
    std::function<std::tm()> clock;
};

NotificationState& State() {
    static NotificationState* state = [] {
        auto* s = new NotificationState();
        eng::RegisterStaticReset([s] { *s = NotificationState(); });
        return s;
    }();
    return *state;
}

std::tm SystemLocalTime() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

// Once the quit has been requested only the quit schedules: later events could otherwise write the
// rotation counters back over a wipe that followed the quit.
bool Quitting() {
    return eng::World::HasCurrent() && eng::World::Current().QuitRequested();
}

NotificationChannel Channel() {
    const Torvik::AppInfo& app = Torvik::AppInfo::Current();
    NotificationChannel channel;
    channel.id = app.packageId;
    channel.name = app.productName;
    channel.description = NotificationNames::kChannelDescription;
    channel.importance = NotificationNames::kImportanceHigh;
    channel.lockScreenVisibility = NotificationNames::kVisibilityPrivate;
    return channel;
}

// Raises the event once per stay in the background.
void Schedule() {
    NotificationState& s = State();
    if (s.localPushScheduled) {
        return;
    }
    s.localPushScheduled = true;
    s.onScheduleNotification.SafeInvoke();
}

} // namespace

MobileNotification* MobileNotification::Initialize() {
    eng::World& world = eng::World::Current();
    if (eng::SceneObject* existing = world.FindObject(NotificationNames::kObjectName)) {
        if (auto* component = existing->GetComponent<MobileNotification>()) {
            return component;
        }
    }
    eng::SceneObject* object = world.CreateObject(std::string(NotificationNames::kObjectName));
    world.MakePersistent(object);
    return object->AddComponent<MobileNotification>();
}

void MobileNotification::RegisterStartupHooks() {
    eng::Startup::Add(eng::StartupPhase::AfterSceneLoad, "MobileNotification.Initialize", [] { Initialize(); });
}

void MobileNotification::SendNotification(int delaySeconds, std::string_view text, std::string_view largeIcon) {
    if (text.empty()) {
        return;
    }
    const std::size_t first = text.find(NotificationNames::kTextSeparator);
    if (first == std::string_view::npos) {
        return;
    }
    const std::string_view title = text.substr(0, first);
    std::string_view message = text.substr(first + 1);
    message = message.substr(0, message.find(NotificationNames::kTextSeparator));
    if (title.empty() || message.empty()) {
        return;
    }
    SendNotification(delaySeconds, std::string(title), std::string(message), std::string(largeIcon));
}

void MobileNotification::SendNotification(int delaySeconds, const std::string& title, const std::string& message,
                                          const std::string& largeIcon) {
    if (delaySeconds < minDelay) {
        return;
    }
    NotificationState& s = State();
    const UserData data{delaySeconds, title, message};
    PlatformNotification notification;
    notification.title = title;
    notification.text = message;
    notification.fireTime = FireTimeText(s.clock ? s.clock() : SystemLocalTime(), delaySeconds);
    notification.largeIcon = largeIcon;
    notification.payload = eng::ToJson(data);
    notification.channel = Torvik::AppInfo::Current().packageId;
    Service().Schedule(notification);
    eng::Log::Info(
        Torvik::CompositeFormat::Format(NotificationNames::kScheduledFormat, {delaySeconds, title, message}));
}

eng::Event<>& MobileNotification::OnScheduleNotification() {
    return State().onScheduleNotification;
}

bool MobileNotification::LocalPushScheduled() {
    return State().localPushScheduled;
}

const std::optional<MobileNotification::UserData>& MobileNotification::ReceivedUserData() {
    return State().receivedUserData;
}

void MobileNotification::RegisterConsoleCommands(const CommandRegistrar& registrar) {
    if (registrar) {
        registrar(NotificationNames::kConsoleClass, NotificationNames::kConsoleMethod, NotificationNames::kConsoleHelp,
                  [](int delay) { TestNotif(delay); });
    }
}

void MobileNotification::TestNotif(int delaySeconds) {
    if (delaySeconds >= minDelay) {
        SendNotification(delaySeconds, NotificationNames::kTestText, NotificationNames::kIcon);
    } else {
        eng::Log::Info(Torvik::CompositeFormat::Format(NotificationNames::kDelayTooShortFormat, {minDelay}));
    }
}

std::string MobileNotification::FireTimeText(const std::tm& localNow, int delaySeconds) {
    // The wall-clock fields read as if they were UTC, so adding seconds never meets a zone's rules.
    std::tm wall = localNow;
    wall.tm_isdst = 0;
    const std::time_t moved = timegm(&wall) + static_cast<std::time_t>(delaySeconds);
    std::tm fire{};
    gmtime_r(&moved, &fire);
    char text[80]; // room for any int fields, though a real date needs 19
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", fire.tm_year + 1900, fire.tm_mon + 1,
                  fire.tm_mday, fire.tm_hour, fire.tm_min, fire.tm_sec);
    return text;
}

void MobileNotification::SetLocalClock(std::function<std::tm()> clock) {
    State().clock = std::move(clock);
}

NotificationService& MobileNotification::Service() {
    NotificationState& s = State();
    if (!s.service) {
        s.service = OpenNotificationService();
    }
    return *s.service;
}

void MobileNotification::Start() {
    NotificationState& s = State();
    NotificationService& service = Service();
    if (std::optional<std::string> payload = service.OpeningPayload()) {
        UserData data;
        if (eng::Result read = eng::FromJson(*payload, data); read) {
            s.receivedUserData = std::move(data);
        } else {
            s.receivedUserData.reset();
            eng::Log::Error(std::string(NotificationNames::kLogPrefix) + std::string(NotificationNames::kBadPayload) +
                            read.Message());
        }
    }
    service.CancelAll();
    service.RegisterChannel(Channel());
}

void MobileNotification::OnApplicationPause(bool paused) {
    if (paused) {
        Background();
    } else {
        Return();
    }
}

void MobileNotification::OnApplicationFocus(bool focused) {
    if (focused) {
        Return();
    } else {
        Background();
    }
}

void MobileNotification::OnApplicationQuit() {
    Schedule();
}

void MobileNotification::Background() {
    if (Quitting()) {
        return;
    }
    const bool before = State().localPushScheduled;
    Schedule();
    if (!before) {
        // A phone may end a game in the background without a quit: keep what the listeners stored.
        if (eng::Result saved = eng::Preferences::Current().Save(); !saved) {
            eng::Log::Warning(std::string(NotificationNames::kLogPrefix) + "preferences not saved: " + saved.Message());
        }
    }
}

void MobileNotification::Return() {
    if (Quitting()) {
        return;
    }
    Service().CancelAll();
    State().localPushScheduled = false;
}

} // namespace Infrastructure
