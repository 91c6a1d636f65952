// The game's counters: which reading each kind shows for each source, and that a counter on the
// level's statistics follows the coins grabbed.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/config/play_info.h"
#include "game/play/presenters.h"
#include "platform/core/scene_object.h"
#include "platform/testing/world_fixture.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"
#include "services/profile/profile.h"

namespace Orra {
namespace {

using Infrastructure::SourceType;

// Every field gets a different number, so a counter that reads the wrong currency or the wrong
// source fails rather than matching by chance. The profile and PlayInfo::stats are shared static
// state, which is why SetUp writes them again before each test.
class PresentersTest : public eng::testing::WorldTest {
protected:
    void SetUp() override {
        eng::testing::WorldTest::SetUp();
        Infrastructure::Profile::Database& d = Infrastructure::Profile::Data();
        d.coins = 11;
        d.gems = 21;
        d.keys = 31;
        d.score = 41;
        Stats& s = PlayInfo::stats;
        // A total is start plus grabbed: 100 + 2 gives the 102 coins expected for PlayingTotal.
        // The available count, 3 here, is not part of it.
        s.startCoins = 100, s.grabbedCoins = 2, s.availableCoins = 3;
        s.startGems = 200, s.grabbedGems = 4, s.availableGems = 5;
        s.startKeys = 300, s.grabbedKeys = 6, s.availableKeys = 7;
        s.startScore = 400, s.grabbedScore = 8, s.availableScore = 9;
    }
    template <class P>
    P* Make(SourceType source) {
        eng::SceneObject* o = World().CreateObject("Counter");
        // The object stays inactive until source and text are both set. The counter fills its
        // label on activation, so a label read straight after Make already holds the value.
        o->SetActive(false);
        auto* p = o->AddComponent<P>();
        p->source = source;
        eng::SceneObject* label = World().CreateObject("Label");
        label->Transform().SetParent(&o->Transform());
        p->text = label->AddComponent<eng::Text>();
        o->SetActive(true);
        return p;
    }
    template <class P>
    int ValueOf(SourceType source) {
        // Reads the number itself, not the label. Each call leaves one more counter in the world.
        return Make<P>(source)->Value();
    }
};

TEST_F(PresentersTest, EachKindReadsItsCurrencyFromTheChosenSource) {
    struct Case {
        SourceType source;
        int coins, gems, keys, score;
    };
    // The last row casts 9, which matches none of the four sources above it; such a source reads
    // as 0 for each kind.
    for (const Case& c : std::vector<Case>{{SourceType::Profile, 11, 21, 31, 41},
                                           {SourceType::PlayingTotal, 102, 204, 306, 408},
                                           {SourceType::PlayingGrabbed, 2, 4, 6, 8},
                                           {SourceType::PlayingAvailable, 3, 5, 7, 9},
                                           {static_cast<SourceType>(9), 0, 0, 0, 0}}) {
        const int source = static_cast<int>(c.source);
        EXPECT_EQ(ValueOf<UiCoinsPresenter>(c.source), c.coins) << source;
        EXPECT_EQ(ValueOf<UiGemsPresenter>(c.source), c.gems) << source;
        EXPECT_EQ(ValueOf<UiKeysPresenter>(c.source), c.keys) << source;
        EXPECT_EQ(ValueOf<UiScoresPresenter>(c.source), c.score) << source;
    }
}

TEST_F(PresentersTest, AGrabbedCoinCounterShowsTheLevelsGrabsAndOnlyCoinsReachIt) {
    UiCoinsPresenter* coins = Make<UiCoinsPresenter>(SourceType::PlayingGrabbed);
    UiGemsPresenter* gems = Make<UiGemsPresenter>(SourceType::Profile);
    EXPECT_EQ(coins->text->GetText(), "2");
    // Writing the statistic does not refresh the label by itself; the Add below does. The label
    // then shows the statistic, 7, and not 7 + 5, so Add's amount is not counted on top of it.
    PlayInfo::stats.grabbedCoins = 7;
    eng::SceneObject* pickup = World().CreateObject("Pickup");
    UiCoinsPresenter::Add(pickup->Transform(), 5); // no renderer on the template: shows the value at once
    EXPECT_EQ(coins->text->GetText(), "7");
    Infrastructure::Profile::Data().gems = 99;
    UiCoinsPresenter::Remove(0);
    EXPECT_EQ(gems->text->GetText(), "21") << "a coin grant leaves the gem counter alone";
    // An amount of 0 is enough to refresh the counters of this kind, and the label catches up from
    // 21 to 99.
    UiGemsPresenter::Remove(0);
    EXPECT_EQ(gems->text->GetText(), "99");
}

TEST_F(PresentersTest, TheGrantButtonAddsGrabbedCoinsOnEachClickAndTheCounterShowsThem) {
    UiCoinsPresenter* coins = Make<UiCoinsPresenter>(SourceType::PlayingGrabbed);
    UiCoinsPresenter* stored = Make<UiCoinsPresenter>(SourceType::Profile);
    eng::SceneObject* o = World().CreateObject("Grant");
    // Nothing hands the button to the grant component, so both must be on the object before it is
    // activated.
    o->SetActive(false);
    auto* button = o->AddComponent<eng::Button>();
    auto* grant = o->AddComponent<UiGrantCoinsButton>();
    o->SetActive(true);
    button->OnClick().Invoke();
    button->OnClick().Invoke();
    // Two clicks on top of the 2 from SetUp: 2 + 20 + 20 = 42, so the amount is 20 unless it is
    // set.
    EXPECT_EQ(PlayInfo::stats.grabbedCoins, 42);
    EXPECT_EQ(coins->text->GetText(), "42") << "no renderer on the counter: the value at once";
    EXPECT_EQ(stored->text->GetText(), "11") << "the stored profile is not touched";
    EXPECT_EQ(Infrastructure::Profile::Coins(), 11);
    grant->amount = 0;
    button->OnClick().Invoke();
    EXPECT_EQ(PlayInfo::stats.grabbedCoins, 42);
}

} // namespace
} // namespace Orra
