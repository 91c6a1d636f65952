#pragma once
// A fresh headless world in which the game's profile record is registered and analytics events reach
// a fake plug-in that keeps them.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/config/profile.h"
#include "platform/data/json_reader.h"
#include "platform/native/native_plugin.h"
#include "platform/testing/world_fixture.h"
#include "services/bridge/proxy.h"
#include "tests/game/config/fake_analytics_plugin.h"

namespace Orra::testing {

class ProfileWorldTest : public eng::testing::WorldTest {
protected:
    ProfileWorldTest() : log_(std::make_shared<FakeAnalyticsPlugin::Log>()) {
        eng::NativePlugin::Install(std::make_unique<FakeAnalyticsPlugin>(log_));
        Nimbet::Proxy::Initialize();
        Profile::Initialize();
    }

    // Events sent so far, optionally only those of one name.
    std::vector<LoggedEvent> Events(const std::string& name = {}) const {
        std::vector<LoggedEvent> out;
        for (const LoggedEvent& e : *log_) {
            if (name.empty() || e.name == name) {
                out.push_back(e);
            }
        }
        return out;
    }

    static eng::json::Value Parsed(const std::string& json) {
        eng::ResultOf<eng::json::Value> doc = eng::json::Parse(json);
        EXPECT_TRUE(doc) << json << ": " << doc.message();
        return doc ? *doc : eng::json::Value();
    }

    // Member names of a JSON object text, in order.
    static std::vector<std::string> Keys(const std::string& json) {
        std::vector<std::string> keys;
        const eng::json::Value doc = Parsed(json);
        if (doc.isObject()) {
            for (const eng::json::Member& m : doc.members()) {
                keys.push_back(m.name);
            }
        }
        return keys;
    }

private:
    std::shared_ptr<FakeAnalyticsPlugin::Log> log_;
};

} // namespace Orra::testing
