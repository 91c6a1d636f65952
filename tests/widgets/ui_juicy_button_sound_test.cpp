/*
 * Taps a real button in a small canvas and watches the audio channel that its click sound should
 * use. The fixture starts the player, builds a profile, and hands it to the button, so a tap
 * travels from queued pointer events through the UI system to the mixer. The blocked tap comes
 * first, while the channel is still silent.
 */
#include <memory>

#include <gtest/gtest.h>

#include "platform/core/input.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"
#include "tests/audio/audio_fixture.h"
#include "widgets/ui_juicy_button.h"

namespace {

// The click sound goes through the sound-effect player, on the channel of its profile.
class JuicyButtonSoundTest : public audio_test::AudioFixture {
protected:
    JuicyButtonSoundTest() {
        eng::Input::SetScreenSize({1080, 1920});
        ui_ = std::make_unique<eng::UiSystem>(World());
        player = StartPlayer();
        // The channel number here has to agree with the Channel::UI source that the test watches.
        auto profile = Profile("Click", R"({"clip": {"asset": "Sounds/Blade"}, "channel": 2})");

        eng::SceneObject* canvas = World().CreateObject("Canvas");
        canvas->AddComponent<eng::Canvas>();
        eng::SceneObject* o = World().CreateObject("Button", &canvas->Transform());
        auto* rt = o->AddComponent<eng::RectTransform>();
        // Anchors and pivot sit in the lower left corner, so the button covers x from 100 to 300
        // and y from 100 to 200.
        rt->SetAnchors({0, 0}, {0, 0});
        rt->SetPivot({0, 0});
        rt->SetAnchoredPosition({100, 100});
        rt->SetSizeDelta({200, 100});
        o->AddComponent<eng::Image>();
        o->AddComponent<eng::Button>();
        o->AddComponent<eng::CanvasGroup>();
        button = o->AddComponent<Torvik::UiJuicyButton>();
        button->clickSound = eng::AssetRef<Torvik::AudioPlayerProfile>("Sounds/Profiles/Click", profile);
        button->OnClick().AddListener([this] { ++clicks; });
        Step();
    }
    // The UI system was built on the fixture's world, so it is released here, before the base
    // class is torn down.
    ~JuicyButtonSoundTest() override { ui_.reset(); }

    // Press and release are queued together and handled in one frame, at the centre of the button.
    void Tap() {
        eng::Input::QueuePointer({0, eng::PointerPhase::Down, {200, 150}});
        eng::Input::QueuePointer({0, eng::PointerPhase::Up, {200, 150}});
        Step();
    }

    Torvik::AudioPlayer* player = nullptr;
    Torvik::UiJuicyButton* button = nullptr;
    int clicks = 0;

private:
    std::unique_ptr<eng::UiSystem> ui_;
};

TEST_F(JuicyButtonSoundTest, AClickPlaysItsSoundOnTheProfilesChannelAndABlockedTapIsSilent) {
    eng::AudioSource* channel = player->ChannelSource(Torvik::AudioPlayer::Channel::UI);
    ASSERT_NE(channel, nullptr);
    button->SetInteractable(false);
    Tap();
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(channel->IsPlaying());

    button->SetInteractable(true);
    Tap();
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(channel->IsPlaying());
    // A single voice in the whole mixer shows that the click was not played twice or on a second
    // channel as well.
    EXPECT_EQ(Audio().Mixer().VoiceCount(), 1);
}

} // namespace
