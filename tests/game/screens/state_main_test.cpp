// The main menu over the level it prepares, and the START button a window test clicks.

#include <gtest/gtest.h>

#include "game/config/config.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "tests/game/screens/play_fixture.h"

namespace Orra {
namespace {

using testing::PlayTest;

class StateMainTest : public PlayTest {};

TEST_F(StateMainTest, StartSitsAtTheBottomCentreAndTheLevelShowsThroughTheMenu) {
    Torvik::GameManager::OpenState<State_Main>(true);
    RunFor(1.5); // the show motions end on the authored poses
    State_Main* menu = Current<State_Main>();
    ASSERT_NE(menu, nullptr);
    eng::Button* start = menu->startButton.Get();
    ASSERT_NE(start, nullptr);
    const auto* rect = start->SceneObject().GetComponent<eng::RectTransform>();
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(&rect->Transform().Parent()->SceneObject(), &menu->SceneObject());
    // The centre at 50 % of the width and 85 % from the top (UI y grows upward).
    EXPECT_EQ(rect->AnchorMin(), (eng::Vector2{0.5f, 0.15f}));
    EXPECT_EQ(rect->AnchorMax(), (eng::Vector2{0.5f, 0.15f}));
    EXPECT_EQ(rect->Pivot(), (eng::Vector2{0.5f, 0.5f}));
    EXPECT_EQ(rect->AnchoredPosition(), (eng::Vector2{0, 0}));
    EXPECT_GE(rect->SizeDelta().x, 600);
    EXPECT_GE(rect->SizeDelta().y, 180);
    const auto* root = menu->SceneObject().GetComponent<eng::RectTransform>();
    EXPECT_EQ(root->AnchorMin(), (eng::Vector2{0, 0}));
    EXPECT_EQ(root->AnchorMax(), (eng::Vector2{1, 1}));
    // Nothing opaque covers the whole screen.
    for (const eng::Image* image : menu->SceneObject().GetComponentsInChildren<eng::Image>(true)) {
        const auto* r = image->SceneObject().GetComponent<eng::RectTransform>();
        const bool fullScreen = r->AnchorMin() == eng::Vector2{0, 0} && r->AnchorMax() == eng::Vector2{1, 1};
        EXPECT_FALSE(fullScreen && image->Color().a >= 1) << image->SceneObject().Name();
    }
    EXPECT_EQ(menu->levelLabel.Get()->GetText(), "LEVEL 1");
}

TEST_F(StateMainTest, OpeningPreparesABonusLevelOnceWhenTheRuleSaysSo) {
    const int bonusLevel = Config::StaticData().bonus.minLevel;
    Infrastructure::Profile::SetLevel(bonusLevel);
    for (const Info::Level::Mode expected : {Info::Level::Mode::Bonus, Info::Level::Mode::Campaign}) {
        Torvik::GameManager::OpenState<State_Main>(true);
        Step();
        BuildFrames();
        EXPECT_EQ(PlayInfo::level.mode, expected) << "the second opening at the same level offers no bonus";
        EXPECT_EQ(PlayInfo::level.number, bonusLevel);
        EXPECT_EQ(Current<State_Main>()->levelLabel.Get()->GetText(), "LEVEL " + std::to_string(bonusLevel));
        ASSERT_NE(Robot(), nullptr);
    }
    Click(Current<State_Main>()->startButton);
    Step();
    EXPECT_NE(Playing(), nullptr);
    EXPECT_TRUE(PlayInfo::level.IsCampaign());
}

TEST_F(StateMainTest, StartWaitsForTheLevelToBeBuilt) {
    Torvik::GameManager::OpenState<State_Main>(true);
    Step(); // prepared, not built yet
    Click(Current<State_Main>()->startButton);
    Step();
    EXPECT_EQ(Playing(), nullptr);
    EXPECT_NE(Current<State_Main>(), nullptr);
}

} // namespace
} // namespace Orra
