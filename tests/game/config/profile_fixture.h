#pragma once
// A fresh headless world in which the game's profile record is registered and analytics events reach
// the shared recording plug-in, scripted as in the analytics tests, and the stored order of the record's
// members.

#include <string>
#include <vector>

#include "game/config/profile.h"
#include "tests/services/analytics/analytics_fixture.h"
#include "tests/services/profile/stored_fields.h"

namespace Orra::testing {

// The stored member names of the game's record in order: the base record's, then the game's own.
inline std::string GameRecordFields() {
    return std::string(Infrastructure::testing::kBaseRecordFields) +
           ",playerHp,skinId,firstTime,bonusTimes,bonusFlag,currentLevel,currentLevelFlag,currentChallengeLevel,"
           "dailyAwardIndex,luckyLevel,youtube,luckySpinAwardIndex";
}

class ProfileWorldTest : public Infrastructure::testing::AnalyticsTest {
protected:
    ProfileWorldTest() {
        StartBridge();
        Profile::Initialize();
    }

    // Events sent so far, optionally only those of one name.
    std::vector<Infrastructure::testing::SentEvent> Events(const std::string& name = {}) {
        return Plugin().Events(name);
    }
};

} // namespace Orra::testing
