/*
 * Connects the game's notification calls to an object of the native plug-in.
 * OpenNotificationService tries to create that object and settles once which implementation the
 * caller gets: the native one, which shares ownership of the object, or the null one. The native
 * methods go through Call, which turns a thrown exception into a log line and an empty answer, so
 * a failing plug-in does not interrupt the game.
 */
#include "services/notifications/notification_service.h"

#include <exception>
#include <vector>

#include "platform/base/log.h"
#include "platform/native/native_plugin.h"
#include "services/notifications/notification_names.h"

namespace Infrastructure {

namespace {

constexpr std::string_view kLog = NotificationNames::kLogPrefix;

class NativeNotificationService final : public NotificationService {
public:
    explicit NativeNotificationService(std::shared_ptr<eng::NativeObject> object) : object_(std::move(object)) {}

    void RegisterChannel(const NotificationChannel& channel) override {
        Call(NotificationNames::kRegisterChannel, {eng::ToJson(channel)});
    }
    void Schedule(const PlatformNotification& notification) override {
        Call(NotificationNames::kSchedule, {eng::ToJson(notification)});
    }
    void CancelAll() override { Call(NotificationNames::kCancelAll, {}); }
    std::optional<std::string> OpeningPayload() override {
        std::optional<std::string> payload = Call(NotificationNames::kOpeningPayload, {});
        // An empty text counts as no payload, so a caller has only nullopt to test for.
        if (payload && payload->empty()) {
            return std::nullopt;
        }
        return payload;
    }

private:
    // If "schedule" throws with the text "x", the log reads "[LocalPush] schedule failed: x" and
    // the caller gets nullopt.
    std::optional<std::string> Call(std::string_view method, const std::vector<std::string>& args) {
        try {
            return object_->Call(method, args);
        } catch (const std::exception& e) {
            eng::Log::Error(std::string(kLog) + std::string(method) + " failed: " + e.what());
        } catch (...) {
            eng::Log::Error(std::string(kLog) + std::string(method) + " failed");
        }
        return std::nullopt;
    }

    std::shared_ptr<eng::NativeObject> object_;
};

} // namespace

std::unique_ptr<NotificationService> OpenNotificationService() {
    std::shared_ptr<eng::NativeObject> object;
    try {
        object = eng::NativePlugin::Current().CreateObject(NotificationNames::kClassName);
    } catch (const std::exception& e) {
        eng::Log::Error(std::string(kLog) + "creating the notification service failed: " + e.what());
    }
    // Also reached after a throw above, which leaves the pointer empty; the log then holds the
    // error followed by this warning.
    if (!object) {
        eng::Log::Warning(std::string(kLog) + std::string(NotificationNames::kNoService));
        return std::make_unique<NullNotificationService>();
    }
    return std::make_unique<NativeNotificationService>(std::move(object));
}

} // namespace Infrastructure
