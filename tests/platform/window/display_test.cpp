// The back-end choice and the platform event pump, on SDL's offscreen driver.

#include <SDL.h>

#include "platform/core/input.h"
#include "platform/render/gl_render_backend.h"
#include "platform/testing/world_fixture.h"
#include "platform/window/display.h"

namespace eng::testing {
namespace {

class AppEvents final : public Component {
public:
    int focusLost = 0, focusGained = 0, paused = 0, resumed = 0;
    void OnApplicationFocus(bool focused) override { ++(focused ? focusGained : focusLost); }
    void OnApplicationPause(bool p) override { ++(p ? paused : resumed); }
};

TEST(DisplayChoice, FollowsTheHeadlessAndPictureSwitches) {
    struct Case {
        bool headless, pictures;
        BackendKind expected;
    };
    // SDL_VIDEODRIVER=offscreen stands for "no display", so a windowed run renders offscreen too.
    const Case cases[] = {
        {true, false, BackendKind::Null}, {true, true, BackendKind::Offscreen}, {false, false, BackendKind::Offscreen}};
    for (const Case& c : cases) {
        HeadlessWorld hw;
        DisplayOptions o;
        o.headless = c.headless;
        o.wantPictures = c.pictures;
        o.width = 120;
        o.height = 200;
        auto d = Display::Create(o);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->Kind(), c.expected) << "headless=" << c.headless << " pictures=" << c.pictures;
        EXPECT_EQ(d->Events() != nullptr, c.expected != BackendKind::Null);
        d->Attach(hw.World());
        EXPECT_EQ(Input::ScreenSize(), (Vector2{120, 200}));
        hw.Step();
        EXPECT_EQ(d->Renderer().FramesRendered(), 1);
    }
}

class WindowEventsTest : public WorldTest {
protected:
    void SetUp() override {
        DisplayOptions o;
        o.width = 100;
        o.height = 200;
        o.headless = true;
        o.wantPictures = true;
        display_ = Display::Create(o);
        ASSERT_NE(display_->Events(), nullptr);
        display_->Attach(World());
    }
    void TearDown() override { display_.reset(); }
    void Push(SDL_Event e) { SDL_PushEvent(&e); }
    static SDL_Event Mouse(Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
        }
        return e;
    }
    static SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    }
    static SDL_Event Window(Uint8 ev) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = ev;
        return e;
    }
    std::unique_ptr<Display> display_;
};

TEST_F(WindowEventsTest, MouseIsPointerZeroWithTheOriginAtTheBottomLeft) {
    Push(Mouse(SDL_MOUSEBUTTONDOWN, 10, 20));
    Step();
    ASSERT_EQ(Input::PointerEvents().size(), 1u);
    EXPECT_EQ(Input::PointerEvents()[0].pointerId, 0);
    EXPECT_EQ(Input::PointerEvents()[0].phase, PointerPhase::Down);
    EXPECT_EQ(Input::PointerEvents()[0].position, (Vector2{10, 180}));
    EXPECT_TRUE(Input::PointerPressed());
    SDL_Event touchMouse = Mouse(SDL_MOUSEBUTTONUP, 1, 1);
    touchMouse.button.which = SDL_TOUCH_MOUSEID;
    Push(touchMouse);
    Step();
    EXPECT_TRUE(Input::PointerEvents().empty()) << "mouse events made from touches are not a second pointer";
}

TEST_F(WindowEventsTest, FingersTakeTheLowestFreePointerIds) {
    Push(Finger(SDL_FINGERDOWN, 501, 0.5f, 0.25f));
    Push(Finger(SDL_FINGERDOWN, 777, 0.1f, 0.1f));
    Push(Finger(SDL_FINGERUP, 501, 0.5f, 0.25f));
    Push(Finger(SDL_FINGERDOWN, 900, 0.2f, 0.2f));
    Step();
    const auto& ev = Input::PointerEvents();
    ASSERT_EQ(ev.size(), 4u);
    EXPECT_EQ(ev[0].pointerId, 0);
    EXPECT_EQ(ev[0].position, (Vector2{50, 150}));
    EXPECT_EQ(ev[1].pointerId, 1);
    EXPECT_EQ(ev[2].pointerId, 0);
    EXPECT_EQ(ev[2].phase, PointerPhase::Up);
    EXPECT_EQ(ev[3].pointerId, 0) << "a freed id is reused";
}

TEST_F(WindowEventsTest, WithMultiTouchOffOnlyTheFirstFingerCounts) {
    display_->Events()->SetMultiTouch(false);
    Push(Finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f));
    Push(Finger(SDL_FINGERDOWN, 2, 0.1f, 0.1f));
    Push(Finger(SDL_FINGERMOTION, 2, 0.2f, 0.2f));
    Push(Finger(SDL_FINGERUP, 2, 0.2f, 0.2f));
    Push(Finger(SDL_FINGERUP, 1, 0.5f, 0.5f));
    Step();
    const auto& ev = Input::PointerEvents();
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_EQ(ev[0].phase, PointerPhase::Down);
    EXPECT_EQ(ev[1].phase, PointerPhase::Up);
}

TEST_F(WindowEventsTest, ResizingTheWindowUpdatesTheScreenSize) {
    Vector2Int told{0, 0};
    auto sub = display_->Events()->OnResized().Subscribe([&](Vector2Int s) { told = s; });
    auto* gl = dynamic_cast<GlRenderBackend*>(&display_->Backend());
    ASSERT_NE(gl, nullptr);
    gl->Surface().SetWindowSize({300, 500});
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    Push(e);
    Step();
    EXPECT_EQ(told, (Vector2Int{300, 500}));
    EXPECT_EQ(Input::ScreenSize(), (Vector2{300, 500}));
    EXPECT_EQ(display_->Renderer().Backend().SurfaceSize(), (Vector2Int{300, 500}));
}

TEST_F(WindowEventsTest, EscapeAndTheAndroidBackKeyAreTheBackKey) {
    for (SDL_Keycode k : {SDLK_ESCAPE, SDLK_AC_BACK}) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = k;
        Push(e);
        Step();
        EXPECT_TRUE(Input::BackKeyDown()) << k;
        e.type = SDL_KEYUP;
        Push(e);
        Step();
        EXPECT_FALSE(Input::GetKey(KeyCode::Escape));
    }
}

TEST_F(WindowEventsTest, WindowEventsBecomeApplicationEvents) {
    auto* app = World().CreateObject("App")->AddComponent<AppEvents>();
    Push(Window(SDL_WINDOWEVENT_FOCUS_LOST));
    Push(Window(SDL_WINDOWEVENT_MINIMIZED));
    Push(Window(SDL_WINDOWEVENT_RESTORED));
    Push(Window(SDL_WINDOWEVENT_FOCUS_GAINED));
    Step();
    EXPECT_EQ(app->focusLost, 1);
    EXPECT_EQ(app->paused, 1);
    EXPECT_EQ(app->resumed, 1);
    EXPECT_EQ(app->focusGained, 1);
    EXPECT_FALSE(World().QuitRequested());
    Push(Window(SDL_WINDOWEVENT_CLOSE));
    Step();
    EXPECT_TRUE(World().QuitRequested());
}

} // namespace
} // namespace eng::testing
