// The widget gallery's screens: they open without a warning, and the second one's buttons reach what
// they show (the language, the coins, the shake).

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "game/config/play_info.h"
#include "game/play/presenters.h"
#include "platform/base/log.h"
#include "platform/core/scene_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/text.h"
#include "tests/game/screens/play_fixture.h"
#include "text/language_switch.h"
#include "text/local_kit.h"
#include "text/local_text.h"
#include "widgets/motion_shaker.h"

namespace Orra {
namespace {

// Opens gallery screens under a fresh canvas and operates them through the components found in
// their tree. The constructor first adds sounds and sprites to the test's content folder, because
// the screens need them. Open then loads a screen and runs one frame while capturing the log. The
// lookup helpers report a missing or doubled component as a failure and leave null checks to the
// test.
class GalleryTest : public testing::PlayTest {
protected:
    // The screens' sounds and sprites too.
    GalleryTest() {
        EXPECT_TRUE(eng::Resources::Configure()); // back to the build's tree, to copy from it
        for (const char* folder : {"Sounds", "Sprites"}) {
            std::filesystem::copy(eng::Resources::Root() / folder, content_.Root() / folder,
                                  std::filesystem::copy_options::recursive |
                                      std::filesystem::copy_options::overwrite_existing);
        }
        // Has to follow the copying, so that the index covers the added files.
        Index();
    }

    // The screen under a canvas, after its first frame; any warning or error on the way fails.
    eng::SceneObject* Open(const std::string& path) {
        auto* canvas = World().CreateObject("Canvas")->AddComponent<eng::Canvas>();
        // Capturing starts after the canvas exists, so only messages from loading the screen and
        // its first frame are judged.
        eng::LogCapture log;
        auto opened = eng::Resources::TryInstantiate(path, &canvas->Transform());
        EXPECT_TRUE(opened.IsOk()) << path << ": " << opened.Message();
        if (!opened.IsOk()) {
            return nullptr;
        }
        Step();
        for (const auto& entry : log.Entries()) {
            EXPECT_EQ(entry.level, eng::LogLevel::Info) << path << ": " << entry.text;
        }
        return *opened;
    }
    template <class T>
    static T* Only(eng::SceneObject& root) {
        // A count other than one fails the test, yet the first match is still returned so that the
        // remaining checks can run. Null means none was found.
        const auto found = root.GetComponentsInChildren<T>(true);
        EXPECT_EQ(found.size(), 1u);
        return found.empty() ? nullptr : found.front();
    }
    static std::string TextOf(eng::SceneObject& root, const std::string& key) {
        for (const Torvik::LocalTextUi* t : root.GetComponentsInChildren<Torvik::LocalTextUi>(true)) {
            // Matches by key and not by shown text, so the same lookup works before and after the
            // language switch.
            if (t->stringKey == key) {
                return t->displayText.Get()->GetText();
            }
        }
        return "no text of key " + key;
    }
};

TEST_F(GalleryTest, BothScreensOpenQuietly) {
    for (const char* path : {"States/Gallery", "States/Gallery2"}) {
        SCOPED_TRACE(path);
        EXPECT_NE(Open(path), nullptr);
    }
}

TEST_F(GalleryTest, TheSecondScreensButtonsSwitchTheLanguageGrantCoinsAndShake) {
    eng::SceneObject* gallery = Open("States/Gallery2");
    ASSERT_NE(gallery, nullptr);
    EXPECT_EQ(TextOf(*gallery, "main_level"), "LEVEL 7") << "the authored argument";
    EXPECT_EQ(TextOf(*gallery, "gallery_stars"), "2 OF 3 STARS");

    auto* language = Only<Torvik::LanguageSwitchButton>(*gallery);
    ASSERT_NE(language, nullptr);
    Click(language->button);
    EXPECT_EQ(TextOf(*gallery, "gallery_greeting"), "¡Hola, piloto!");
    EXPECT_EQ(TextOf(*gallery, "main_level"), "NIVEL 7");
    EXPECT_EQ(TextOf(*gallery, "win_reward_coins"), "+20 MONEDAS") << "the grant button's caption";
    Click(language->button);
    EXPECT_EQ(TextOf(*gallery, "gallery_language"), "ESPAÑOL");

    auto* grant = Only<UiGrantCoinsButton>(*gallery);
    ASSERT_NE(grant, nullptr);
    ASSERT_NE(Only<UiCoinsPresenter>(*gallery), nullptr);
    // Compared as a difference, because the statistics are global and need not start at 0. The 20
    // matches the amount in the button's caption.
    const int before = PlayInfo::stats.grabbedCoins;
    Click(grant->button);
    EXPECT_EQ(PlayInfo::stats.grabbedCoins, before + 20);

    auto* shake = Only<Torvik::ShakeTrigger>(*gallery);
    ASSERT_NE(shake, nullptr);
    // The trigger refers to its shaker through the authored screen; a lost reference stops the
    // test here, before it is dereferenced below.
    ASSERT_NE(shake->shaker.Get(), nullptr);
    Click(shake->button);
    EXPECT_TRUE(shake->shaker.Get()->IsShaking());
}

} // namespace
} // namespace Orra
