#include "framework/ui/popup_confirm.h"

#include <vector>

#include <gtest/gtest.h>

#include "framework/motion/ui_show_hide.h"
#include "framework/ui/game_manager.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"
#include "ui_fixture.h"

namespace ui_test {
namespace {

using Torvik::GameManager;
using Torvik::Popup_Confirm;

// The authored dialog of the repository, opened over a state.
class PopupConfirmTest : public UiTest {
protected:
    PopupConfirmTest() {
        CopyFromRepository("States/Popup_Confirm.json");
        CopyFromRepository("Configs/UiShowHideConfig.json");
        GameManager::OpenState<State_A>(true);
        popup = GameManager::OpenPopup<Popup_Confirm>();
    }

    void Click(const eng::Ref<eng::Button>& button) { button->OnClick().Invoke(); }
    static bool Shown(const eng::Ref<eng::Button>& button) { return button->SceneObject().ActiveSelf(); }
    static std::string Label(const eng::Ref<eng::Button>& button) {
        return button->SceneObject().GetComponentInChildren<eng::Text>(true)->GetText();
    }

    Popup_Confirm* popup = nullptr;
    std::vector<bool> results;
    Popup_Confirm::Callback Record() {
        return [this](bool isok) { results.push_back(isok); };
    }
};

TEST_F(PopupConfirmTest, TheAuthoredTemplateResolvesItsFields) {
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->Transform().Parent(), &GameManager::Canvas()->Transform());
    EXPECT_TRUE(popup->descLabel);
    EXPECT_TRUE(popup->okButton);
    EXPECT_TRUE(popup->cancelButton);
    ASSERT_TRUE(popup->decoration);
    EXPECT_EQ(popup->decoration->Transform().ChildCount(), 2);
    Step();
    EXPECT_FALSE(Torvik::UiShowHide::All().empty());
    for (Torvik::UiShowHide* element : Torvik::UiShowHide::All()) {
        EXPECT_TRUE(element->IsShowing()) << element->SceneObject().Name() << " is shown on the first frame";
    }
}

TEST_F(PopupConfirmTest, ButtonsWithTitlesShowThemAndEmptyTitlesHideTheirButtons) {
    popup->Setup("Sure?", "Yes", "", Record());
    EXPECT_EQ(popup->descLabel->GetText(), "Sure?");
    EXPECT_TRUE(Shown(popup->okButton));
    EXPECT_EQ(Label(popup->okButton), "Yes");
    EXPECT_FALSE(Shown(popup->cancelButton));

    popup->Setup("Sure?", false, true, Record());
    EXPECT_FALSE(Shown(popup->okButton));
    EXPECT_TRUE(Shown(popup->cancelButton));
    EXPECT_EQ(Label(popup->cancelButton), "Cancel");

    popup->SetupByKey("menu.quit", true, false, Record());
    EXPECT_EQ(popup->descLabel->GetText(), "menu.quit") << "an unknown key reads as itself";
    EXPECT_EQ(Label(popup->okButton), "OK");
}

TEST_F(PopupConfirmTest, OkAndCancelAnswerOnceAfterThePopupLeftTheStack) {
    bool wasOpenInCallback = true;
    Popup_Confirm* follower = nullptr;
    popup->Setup("Sure?", true, true, [&](bool isok) {
        results.push_back(isok);
        wasOpenInCallback = GameManager::CurrentPopup() == popup;
        follower = GameManager::OpenPopup<Popup_Confirm>();
    });
    Click(popup->okButton);
    EXPECT_EQ(results, std::vector<bool>{true});
    EXPECT_FALSE(wasOpenInCallback);
    ASSERT_NE(follower, nullptr);
    EXPECT_EQ(GameManager::CurrentPopup(), follower) << "the popup opened by the callback is the top";

    Click(popup->cancelButton); // during the hide delay
    popup->Close(true);
    EXPECT_EQ(results, std::vector<bool>{true});
}

TEST_F(PopupConfirmTest, WithoutButtonsOnlyTheBackKeyClosesItAndAnswersCancel) {
    popup->Setup("Wait", false, false, Record());
    EXPECT_FALSE(Shown(popup->okButton));
    EXPECT_FALSE(Shown(popup->cancelButton));
    Step();
    PressBack();
    EXPECT_EQ(results, std::vector<bool>{false});
    EXPECT_EQ(GameManager::CurrentPopup(), nullptr);
    PressBack(); // now the state's back; the popup does not answer again
    EXPECT_EQ(results, std::vector<bool>{false});
}

TEST_F(PopupConfirmTest, TextsAreFormattedWhenArgumentsAreGiven) {
    popup->Setup("{{sure}}", true, true, Record());
    EXPECT_EQ(popup->descLabel->GetText(), "{sure}") << "Setup formats with an empty argument list";
    popup->SetText("Level {0} of {1}", {3, 10});
    EXPECT_EQ(popup->descLabel->GetText(), "Level 3 of 10");
    popup->SetText("{{as typed}}");
    EXPECT_EQ(popup->descLabel->GetText(), "{{as typed}}");
    popup->SetTextByKey("Buy for {0:N0}?", {12500});
    EXPECT_EQ(popup->descLabel->GetText(), "Buy for 12,500?");
}

TEST_F(PopupConfirmTest, SetDecorationActivatesTheChosenChild) {
    eng::Transform& container = popup->decoration->Transform();
    popup->SetDecoration(1);
    EXPECT_FALSE(container.GetChild(0).SceneObject().ActiveSelf());
    EXPECT_TRUE(container.GetChild(1).SceneObject().ActiveSelf());
    popup->SetDecoration(5);
    EXPECT_FALSE(container.GetChild(0).SceneObject().ActiveSelf());
    EXPECT_FALSE(container.GetChild(1).SceneObject().ActiveSelf());
}

} // namespace
} // namespace ui_test
