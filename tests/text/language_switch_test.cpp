// The language button: a click moves to the next language and every localized text follows.

#include <gtest/gtest.h>

#include "platform/core/scene_object.h"
#include "platform/ui/button.h"
#include "tests/text/text_fixture.h"
#include "text/language_switch.h"

namespace {

using Torvik::LanguageSwitchButton;
using Torvik::LocalKit;

class LanguageSwitchTest : public text_test::TextTest {
protected:
    LanguageSwitchTest() {
        Write("LocalKit/Strings_1.json", R"({"greet": ["Hello", "Hola", "Salut"]})");
        Start();
    }
    // A button carrying the switch, made the way a template clone is.
    LanguageSwitchButton* MakeSwitch(int languageCount) {
        eng::SceneObject* o = World().CreateObject("Language");
        o->SetActive(false);
        button_ = o->AddComponent<eng::Button>();
        auto* s = o->AddComponent<LanguageSwitchButton>();
        s->languageCount = languageCount;
        o->SetActive(true);
        return s;
    }
    void Click() { button_->OnClick().Invoke(); }

private:
    eng::Button* button_ = nullptr;
};

TEST_F(LanguageSwitchTest, AClickOnItsButtonChangesEveryTextToTheNextLanguage) {
    Torvik::LocalTextUi* t = MakeText("greet");
    MakeSwitch(3);
    Step();
    for (const char* expected : {"Hola", "Salut", "Hello"}) {
        Click();
        EXPECT_EQ(Shown(t).GetText(), expected);
    }
    EXPECT_FALSE(LocalKit::IsRtl());
}

TEST_F(LanguageSwitchTest, TheNextIndexWrapsAndIgnoresCountsOfOneOrLess) {
    struct Case {
        int count, from, next;
    };
    for (const Case c :
         {Case{2, 0, 1}, Case{2, 1, 0}, Case{3, 1, 2}, Case{2, 5, 0}, Case{2, -1, 0}, Case{1, 0, 0}, Case{0, 1, 1}}) {
        SCOPED_TRACE(::testing::Message() << c.count << " languages from " << c.from);
        LocalKit::SetLanguageIndex(c.from, false);
        MakeSwitch(c.count);
        Click();
        EXPECT_EQ(LocalKit::LanguageIndex(), c.next);
    }
}

} // namespace
