// The app's joints to the device and the native plug-in.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/services_wiring.h"
#include "platform/native/native_plugin.h"
#include "platform/native/simulated_plugin.h"
#include "platform/testing/world_fixture.h"
#include "platform/window/display.h"

namespace orra::app {
namespace {

class ServicesWiringTest : public eng::testing::WorldTest {
protected:
    ServicesWiringTest() {
        eng::Device::Install(eng::DeviceKind::Desktop);
        eng::DisplayOptions options;
        options.headless = true; // the null renderer: every capture fails, but is answered
        display_ = eng::Display::Create(options);
        display_->Attach(World());
    }
    eng::CaptureDone Record(std::string name) {
        return [this, name](const eng::Result& r) { answered_.push_back(name + (r ? " ok" : " failed")); };
    }
    std::unique_ptr<eng::Display> display_;
    std::vector<std::string> answered_;
};

TEST_F(ServicesWiringTest, EachCaptureIsAnsweredOnceAfterTheNextFrameInOrder) {
    const auto link = ConnectScreenCapture(display_->Renderer());
    eng::RenderSystem& renderer = display_->Renderer();
    // Someone else's screenshot, due later, must not be taken for one of ours.
    eng::ScreenshotRequest other;
    other.path = Headless().DataDir() / "other.png";
    other.frame = renderer.FramesRendered() + 3;
    renderer.RequestScreenshot(other);

    const auto capture = eng::Device::ScreenCapture();
    capture->CaptureNextFrame(Headless().DataDir() / "a.png", Record("a"));
    capture->CaptureNextFrame(Headless().DataDir() / "b.png", Record("b"));
    EXPECT_TRUE(answered_.empty()) << "nothing before the frame is drawn";
    Step();
    EXPECT_EQ(answered_, (std::vector<std::string>{"a failed", "b failed"}));
    Step(3);
    EXPECT_EQ(answered_.size(), 2u);
    capture->CaptureNextFrame(Headless().DataDir() / "c.png", Record("c"));
    Step();
    EXPECT_EQ(answered_.back(), "c failed");
    EXPECT_EQ(answered_.size(), 3u);
}

TEST_F(ServicesWiringTest, DroppingTheLinkDisconnectsTheRenderer) {
    auto link = ConnectScreenCapture(display_->Renderer());
    link.reset();
    eng::Device::ScreenCapture()->CaptureNextFrame(Headless().DataDir() / "a.png", Record("a"));
    EXPECT_EQ(answered_, std::vector<std::string>{"a failed"}) << "answered at once, with no renderer";
    Step();
    EXPECT_EQ(answered_.size(), 1u);
}

TEST(ServicesWiring, InstallsTheSimulatedPluginAsTheProcesssPlugin) {
    eng::testing::HeadlessWorld headless;
    eng::SimulatedPlugin* plugin = InstallSimulatedServices(true);
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(&eng::NativePlugin::Current(), plugin);
    EXPECT_NE(eng::NativePlugin::Current().CreateObject(eng::SimulatedPlugin::kClassName), nullptr);
}

} // namespace
} // namespace orra::app
