#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "framework/helpers/extension_methods.h"
#include "framework/helpers/social_and_sharing.h"
#include "framework/helpers/vibration.h"
#include "platform/device/device.h"
#include "platform/storage/preferences.h"
#include "platform/testing/world_fixture.h"

namespace {

using Torvik::RecordingVibrator;
using Torvik::Vibration;
using Call = RecordingVibrator::Call;

class VibrationTest : public eng::testing::WorldTest {
protected:
    std::shared_ptr<RecordingVibrator> Install(RecordingVibrator::Settings s = {}) {
        auto device = std::make_shared<RecordingVibrator>(s);
        Vibration::SetDevice(device);
        return device;
    }
};

TEST_F(VibrationTest, DoesNothingWhenDisabledOrWithoutAVibrator) {
    auto device = Install();
    Vibration::SetEnabled(false);
    Vibration::Vibrate(100);
    EXPECT_TRUE(device->Calls().empty());

    Vibration::SetEnabled(true);
    auto none = Install({.hasVibrator = false});
    Vibration::Vibrate(100);
    EXPECT_TRUE(none->Calls().empty());
    EXPECT_FALSE(Vibration::HasVibrator());
}

TEST_F(VibrationTest, ClampsTheAmplitudeOfAOneShot) {
    auto device = Install();
    Vibration::Vibrate(50, 400, true);
    ASSERT_EQ(device->Calls().size(), 2u);
    EXPECT_EQ(device->Calls()[0].kind, Call::Cancel);
    EXPECT_EQ(device->Calls()[1].kind, Call::OneShot);
    EXPECT_EQ(device->Calls()[1].amplitude, 255);
    EXPECT_EQ(device->Calls()[1].milliseconds, 50);
}

TEST_F(VibrationTest, UsesTheDurationPathBelowApiLevel26OrWithoutAmplitude) {
    for (RecordingVibrator::Settings s :
         {RecordingVibrator::Settings{.apiLevel = 25}, RecordingVibrator::Settings{.hasAmplitudeControl = false}}) {
        auto device = Install(s);
        EXPECT_FALSE(Vibration::HasAmplfire());
        Vibration::Vibrate(150, 80, false);
        ASSERT_EQ(device->Calls().size(), 1u);
        EXPECT_EQ(device->Calls()[0].kind, Call::Vibrate);
        EXPECT_EQ(device->Calls()[0].milliseconds, 150);
    }
}

TEST_F(VibrationTest, UsesTheDevicesVibratorUnlessReplaced) {
    eng::LogCapture log;
    Vibration::SetDevice(nullptr);
    Vibration::Vibrate(150);
    EXPECT_FALSE(Vibration::HasVibrator()) << "tests run on the null device";
    EXPECT_TRUE(log.Entries().empty());

    eng::Device::Install(eng::DeviceKind::Desktop);
    Vibration::SetDevice(nullptr);
    Vibration::Vibrate(150);
    EXPECT_TRUE(log.Contains("[Vibration] vibrate 150 ms"));
    EXPECT_EQ(dynamic_cast<RecordingVibrator&>(*eng::Device::Vibrator()).Calls().size(), 1u);
}

class AddressTest : public eng::testing::WorldTest {
protected:
    AddressTest() {
        Torvik::SocialAndSharing::SetOpener([this](const std::string& a) {
            opened.push_back(a);
            return true;
        });
    }
    std::vector<std::string> opened;
};

TEST_F(AddressTest, OpensOnlyHttpAndHttpsAddresses) {
    struct Case {
        const char* address;
        bool opens;
    } cases[] = {
        {"https://example.org/page", true},      {"HTTP://example.org", true}, {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},          {"https://", false},          {"https://example.org/a b", false},
        {"https://example.org/\n--flag", false}, {"example.org", false}};
    for (const Case& c : cases) {
        EXPECT_EQ(Torvik::SocialAndSharing::OpenAddress(c.address), c.opens) << c.address;
    }
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/page", "HTTP://example.org"}));
}

TEST_F(AddressTest, OpensTheStorePageFromItsPrefixAndThePackageId) {
    EXPECT_FALSE(Torvik::SocialAndSharing::OpenPage()); // not configured
    Torvik::SocialAndSharing::SetStorePage({"https://store.example/app?id=", "org.studio.game"});
    EXPECT_TRUE(Torvik::SocialAndSharing::OpenPage());
    EXPECT_EQ(opened, std::vector<std::string>{"https://store.example/app?id=org.studio.game"});
}

TEST(Addresses, GoToTheDevicesOpenerOnlyWhenAcceptedAndReportItsFailure) {
    eng::testing::HeadlessWorld headless;
    auto opener = std::make_shared<eng::RecordingAddressOpener>(false);
    eng::DeviceServices services;
    services.addressOpener = opener;
    eng::Device::Install(services);
    eng::LogCapture log;
    EXPECT_FALSE(Torvik::SocialAndSharing::OpenAddress("file:///etc/passwd"));
    EXPECT_FALSE(Torvik::SocialAndSharing::OpenAddress("https://example.org/x"));
    EXPECT_EQ(opener->Opened(), std::vector<std::string>{"https://example.org/x"});
    EXPECT_TRUE(log.Contains(eng::LogLevel::Warning, "Could not open https://example.org/x"));
}

TEST(ExtensionMethods, ShuffleReachesEveryOrderOfThreeWithAFixedSeed) {
    Torvik::ExtensionMethods::SeedShuffle(7);
    std::set<std::vector<int>> orders;
    for (int i = 0; i < 200; ++i) {
        std::vector<int> v{1, 2, 3};
        Torvik::ExtensionMethods::Shuffle(v);
        std::vector<int> sorted = v;
        std::sort(sorted.begin(), sorted.end());
        ASSERT_EQ(sorted, (std::vector<int>{1, 2, 3}));
        orders.insert(v);
    }
    EXPECT_EQ(orders.size(), 6u);

    // The same seed replays the same order.
    auto once = [] {
        Torvik::ExtensionMethods::SeedShuffle(99);
        std::vector<int> v{1, 2, 3, 4, 5, 6};
        Torvik::ExtensionMethods::Shuffle(v);
        return v;
    };
    EXPECT_EQ(once(), once());
}

TEST(ExtensionMethods, TestsMasksAndBlendsClamped) {
    EXPECT_TRUE(Torvik::ExtensionMethods::Contains(eng::LayerMask{0b100}, 2));
    EXPECT_FALSE(Torvik::ExtensionMethods::Contains(eng::LayerMask{0b100}, 1));
    EXPECT_TRUE(Torvik::ExtensionMethods::Contains(0b110, 0b011));
    EXPECT_FALSE(Torvik::ExtensionMethods::Contains(0b100, 0b011));
    const eng::Vector3 v = Torvik::ExtensionMethods::Lerp(eng::Vector3{}, {0, 0, 0}, {10, 10, 10}, {0.5f, 2, -1});
    EXPECT_FLOAT_EQ(v.x, 5);
    EXPECT_FLOAT_EQ(v.y, 10);
    EXPECT_FLOAT_EQ(v.z, 0);
    const eng::Vector3 a = Torvik::ExtensionMethods::LerpAngle({350, 0, 0}, {10, 0, 0}, 0.5f);
    EXPECT_FLOAT_EQ(a.x, 360);
}

} // namespace
