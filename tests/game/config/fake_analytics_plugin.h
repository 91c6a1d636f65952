#pragma once
// A native plug-in that keeps every analytics event handed to it ("logEvent": services, name, JSON)
// and reports the device as online. Everything else it is asked answers null. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/native/native_plugin.h"

namespace Orra::testing {

struct LoggedEvent {
    std::string providers;
    std::string name;
    std::string json;
};

class FakeAnalyticsPlugin : public eng::NativePlugin {
public:
    using Log = std::vector<LoggedEvent>;

    explicit FakeAnalyticsPlugin(std::shared_ptr<Log> log) : log_(std::move(log)) {}

    std::shared_ptr<eng::NativeObject> CreateObject(std::string_view) override {
        return std::make_shared<Object>("fake.main", log_);
    }
    void SetMessageSink(eng::NativeMessageSink) override {}

private:
    class Object : public eng::NativeObject {
    public:
        Object(std::string name, std::shared_ptr<Log> log) : name_(std::move(name)), log_(std::move(log)) {}

        std::optional<std::string> Call(std::string_view method, const std::vector<std::string>& args) override {
            if (method == "logEvent" && args.size() == 3) {
                log_->push_back({args[0], args[1], args[2]});
            } else if (method == "isOnline") {
                return "true";
            }
            return std::nullopt;
        }
        std::shared_ptr<eng::NativeObject> GetObject(std::string_view getter) override {
            return std::make_shared<Object>(std::string(getter), log_);
        }
        std::string name() const override { return name_; }

    private:
        std::string name_;
        std::shared_ptr<Log> log_;
    };

    std::shared_ptr<Log> log_;
};

} // namespace Orra::testing
