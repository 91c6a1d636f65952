#pragma once
// A fresh headless world in which the game's profile record is registered and analytics events reach
// the shared recording plug-in, scripted as in the analytics tests.

#include <string>
#include <vector>

#include "game/config/profile.h"
#include "tests/services/analytics/analytics_fixture.h"

namespace Orra::testing {

class ProfileWorldTest : public Infrastructure::testing::AnalyticsTest {
protected:
    ProfileWorldTest() {
        StartBridge();
        Profile::Initialize();
    }

    // Events sent so far, optionally only those of one name.
    std::vector<Infrastructure::testing::SentEvent> Events(const std::string& name = {}) {
        return plugin().Events(name);
    }
};

} // namespace Orra::testing
