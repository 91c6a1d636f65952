#include "platform/device/device.h"

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/log.h"
#include "platform/storage/files.h"
#include "platform/testing/world_fixture.h"

namespace eng {
namespace {

template <class T, class U>
bool Is(const std::shared_ptr<U>& p) {
    return dynamic_cast<T*>(p.get()) != nullptr;
}

class DeviceTest : public testing::WorldTest {};

TEST_F(DeviceTest, IsNullUntilInstalledAndAfterTheWorldsReset) {
    EXPECT_TRUE(Is<NullVibrator>(Device::Vibrator()));
    EXPECT_TRUE(Is<RecordingAddressOpener>(Device::AddressOpener()));
    EXPECT_EQ(Device::MachineIdentity()->Identifier(), FixedMachineIdentity::kTestIdentifier);

    Device::Install(DeviceKind::Desktop);
    EXPECT_TRUE(Is<RecordingVibrator>(Device::Vibrator()));
    EXPECT_TRUE(Is<SystemAddressOpener>(Device::AddressOpener()));
    EXPECT_TRUE(Is<SystemMachineIdentity>(Device::MachineIdentity()));
    EXPECT_TRUE(Is<DesktopNotifications>(Device::Notifications()));
    EXPECT_TRUE(Is<DesktopSharing>(Device::Sharing()));
    EXPECT_TRUE(Is<DesktopScreenCapture>(Device::ScreenCapture()));

    World::ResetStatics();
    EXPECT_TRUE(Is<NullVibrator>(Device::Vibrator()));
    EXPECT_TRUE(Is<RecordingNotifications>(Device::Notifications()));
    EXPECT_TRUE(Is<RecordingSharing>(Device::Sharing()));
    EXPECT_TRUE(Is<RecordingScreenCapture>(Device::ScreenCapture()));
}

TEST_F(DeviceTest, FillsWhatAnInstallLeavesEmptyWithTheNullServices) {
    auto vibrator = std::make_shared<RecordingVibrator>();
    DeviceServices services;
    services.vibrator = vibrator;
    Device::Install(services);
    EXPECT_EQ(Device::Vibrator(), vibrator);
    EXPECT_TRUE(Is<RecordingAddressOpener>(Device::AddressOpener()));
    EXPECT_TRUE(Is<FixedMachineIdentity>(Device::MachineIdentity()));
    EXPECT_TRUE(Is<RecordingScreenCapture>(Device::ScreenCapture()));
}

TEST_F(DeviceTest, AServiceHeldAcrossAnInstallStaysUsable) {
    Device::Install(DeviceKind::Desktop);
    std::shared_ptr<Notifications> held = Device::Notifications();
    Device::Install(DeviceKind::Null);
    held->Schedule({1, "t", "x", 5});
    EXPECT_EQ(held->Pending().size(), 1u);
    EXPECT_TRUE(Device::Notifications()->Pending().empty());
}

TEST(Vibrators, TheDesktopRecordsAndLogsEveryCallWhileTheNullOneHasNoMotor) {
    LogCapture log;
    RecordingVibrator desktop;
    desktop.Vibrate(150);
    desktop.VibrateOneShot(40, 200);
    desktop.Cancel();
    using Call = RecordingVibrator::Call;
    ASSERT_EQ(desktop.Calls().size(), 3u);
    EXPECT_EQ(desktop.Calls()[0].kind, Call::Vibrate);
    EXPECT_EQ(desktop.Calls()[1].kind, Call::OneShot);
    EXPECT_EQ(desktop.Calls()[1].amplitude, 200);
    EXPECT_EQ(desktop.Calls()[2].kind, Call::Cancel);
    const std::vector<std::string> lines = {"[Vibration] vibrate 150 ms", "[Vibration] one shot 40 ms at amplitude 200",
                                            "[Vibration] cancel"};
    ASSERT_EQ(log.Entries().size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(log.Entries()[i].text, lines[i]);
    }

    log.Clear();
    NullVibrator none;
    EXPECT_FALSE(none.HasVibrator());
    EXPECT_FALSE(none.HasAmplitudeControl());
    EXPECT_LT(none.ApiLevel(), 26) << "no one-shot effects either";
    none.Vibrate(100);
    none.VibrateOneShot(100, 255);
    none.Cancel();
    EXPECT_TRUE(log.Entries().empty());
}

TEST(AddressOpeners, TheNullOneRecordsEveryAddressAndAnswersAsConfigured) {
    RecordingAddressOpener opens;
    RecordingAddressOpener fails(false);
    EXPECT_TRUE(opens.Open("https://example.org"));
    EXPECT_FALSE(fails.Open("https://example.org/a"));
    EXPECT_EQ(opens.Opened(), std::vector<std::string>{"https://example.org"});
    EXPECT_EQ(fails.Opened(), std::vector<std::string>{"https://example.org/a"});
}

class MachineIdentityTest : public testing::WorldTest {
protected:
    std::filesystem::path File(const char* name, const char* text) {
        std::filesystem::path p = Headless().DataDir() / name;
        EXPECT_TRUE(WriteAllText(p, text));
        return p;
    }
};

TEST_F(MachineIdentityTest, ReadsTheFirstFileWithTextThenTheHostName) {
    const auto blank = File("blank", " \n\t");
    const auto a = File("a", "  0123abcd\n");
    const auto b = File("b", "ffff\n");
    const auto missing = Headless().DataDir() / "missing";
    struct Case {
        std::vector<std::filesystem::path> files;
        std::string host;
        std::string expected;
    } cases[] = {
        {{a, b}, "box", "0123abcd"},
        {{missing, blank, b, a}, "box", "ffff"},
        {{missing, blank}, " box \n", "box"},
        {{}, "", ""},
    };
    for (const Case& c : cases) {
        MachineIdSources sources;
        sources.files = c.files;
        sources.hostName = [host = c.host] { return host; };
        EXPECT_EQ(SystemMachineIdentity(sources).Identifier(), c.expected) << c.expected;
    }
}

TEST_F(MachineIdentityTest, ReadsTheFileAnewOnEveryCall) {
    const auto file = File("id", "first");
    MachineIdSources sources;
    sources.files = {file};
    SystemMachineIdentity identity(sources);
    EXPECT_EQ(identity.Identifier(), "first");
    File("id", "second");
    EXPECT_EQ(identity.Identifier(), "second");
}

// Both implementations keep the same pending list; only the desktop logs, only the null one records.
TEST(Notifications, KeepOnePendingNotificationPerIdInSchedulingOrder) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    DesktopNotifications desktop;
    RecordingNotifications recording;
    for (Notifications* n : std::vector<Notifications*>{&desktop, &recording}) {
        n->Cancel(9); // unknown: nothing happens
        n->Schedule({1, "Chest", "Ready", 60});
        n->Schedule({2, "Lives", "Full", -5});
        n->Schedule({3, "Event", "Soon", nan});
        n->Schedule({4, "Later", "Much", inf});
        n->Schedule({1, "Chest", "Open it", 120}); // replaces 1 and moves it last
        n->Cancel(3);
        const std::vector<LocalNotification> expected = {
            {2, "Lives", "Full", 0}, {4, "Later", "Much", 0}, {1, "Chest", "Open it", 120}};
        EXPECT_EQ(n->Pending(), expected);
        n->CancelAll();
        EXPECT_TRUE(n->Pending().empty());
    }
    using Call = RecordingNotifications::Call;
    ASSERT_EQ(recording.Calls().size(), 8u);
    EXPECT_EQ(recording.Calls()[0], (Call{Call::Cancel, {.id = 9}}));
    EXPECT_EQ(recording.Calls()[2], (Call{Call::Schedule, {2, "Lives", "Full", 0}}));
    EXPECT_EQ(recording.Calls()[7].kind, Call::CancelAll);
}

TEST(Notifications, TheDesktopLogsEachChangeAndTheNullOneStaysQuiet) {
    LogCapture log;
    RecordingNotifications quiet;
    quiet.Schedule({1, "a", "b", 1});
    quiet.CancelAll();
    EXPECT_TRUE(log.Entries().empty());

    DesktopNotifications desktop;
    desktop.Schedule({7, "Chest", "Ready", 60});
    desktop.Cancel(8);
    desktop.Cancel(7);
    desktop.CancelAll();
    ASSERT_EQ(log.Entries().size(), 2u) << "cancelling what is not pending logs nothing";
    EXPECT_TRUE(log.Contains(LogLevel::Info, "[Notifications] scheduled 7 in 60"));
    EXPECT_TRUE(log.Contains("Chest / Ready"));
    EXPECT_TRUE(log.Contains("[Notifications] cancelled 7"));
}

class SharingTest : public testing::WorldTest {
protected:
    std::filesystem::path Shared() { return Headless().DataDir() / DesktopSharing::kFolder; }
};

TEST_F(SharingTest, TheDesktopCopiesTextsUnderFreeNamesInTheSharedFolder) {
    DesktopSharing sharing;
    auto first = sharing.ShareText("hello");
    auto second = sharing.ShareText("again");
    ASSERT_TRUE(first) << first.Message();
    ASSERT_TRUE(second) << second.Message();
    EXPECT_EQ(*first, Shared() / "text.txt");
    EXPECT_EQ(*second, Shared() / "text-1.txt");
    EXPECT_EQ(ReadAllText(*first).ValueOr(""), "hello");
    EXPECT_EQ(ReadAllText(*second).ValueOr(""), "again");
}

TEST_F(SharingTest, TheDesktopKeepsOnlyASafeFileNameAndPutsTheCaptionBeside) {
    const std::filesystem::path outside = Headless().CacheDir() / "my shot?.png";
    ASSERT_TRUE(WriteAllText(outside, "PNG"));
    DesktopSharing sharing;
    auto copy = sharing.ShareFile(outside, "look");
    ASSERT_TRUE(copy) << copy.Message();
    EXPECT_EQ(*copy, Shared() / "my_shot_.png");
    EXPECT_EQ(ReadAllText(*copy).ValueOr(""), "PNG");
    EXPECT_EQ(ReadAllText(Shared() / "my_shot_.png.txt").ValueOr(""), "look");

    auto uncaptioned = sharing.ShareFile(outside, "");
    ASSERT_TRUE(uncaptioned);
    EXPECT_EQ(*uncaptioned, Shared() / "my_shot_-1.png");
    EXPECT_FALSE(Exists(Shared() / "my_shot_-1.png.txt").ValueOr(true));

    struct Case {
        const char* name;
        const char* expected;
    } names[] = {{"../../escape", "escape"}, {"..", "text.txt"}, {"a/b\\c.log", "c.log"}, {"", "text-1.txt"}};
    for (const Case& c : names) {
        auto saved = DesktopSharing::SaveText(c.name, "x");
        ASSERT_TRUE(saved) << c.name;
        EXPECT_EQ(*saved, Shared() / c.expected) << c.name;
    }
}

TEST_F(SharingTest, TheNullSharingOnlyRecordsAndAMissingFileFails) {
    RecordingSharing recording;
    EXPECT_TRUE(recording.ShareText("hi"));
    EXPECT_TRUE(recording.ShareFile("/tmp/x.png", "cap"));
    using Request = RecordingSharing::Request;
    EXPECT_EQ(recording.Requests(), (std::vector<Request>{{"hi", {}}, {"cap", "/tmp/x.png"}}));
    EXPECT_FALSE(Exists(Shared()).ValueOr(true)) << "the null sharing writes nothing";

    DesktopSharing sharing;
    auto copy = sharing.ShareFile(Headless().CacheDir() / "missing.png", "caption");
    EXPECT_FALSE(copy);
    EXPECT_NE(copy.Message().find("missing.png"), std::string::npos) << copy.Message();
    EXPECT_FALSE(Exists(Shared() / "missing.png.txt").ValueOr(true)) << "no caption without its file";
}

TEST_F(DeviceTest, ScreenCapturesGoToTheInstalledFunctionOrFailOnce) {
    std::vector<std::string> outcomes;
    auto done = [&](const Result& r) { outcomes.push_back(r ? "ok" : "failed"); };

    Device::Install(DeviceKind::Desktop);
    Device::ScreenCapture()->CaptureNextFrame("a.png", done); // no renderer yet
    std::vector<std::filesystem::path> asked;
    Device::SetCaptureFunction([&](const std::filesystem::path& path, CaptureDone finish) {
        asked.push_back(path);
        finish(Result::Ok());
    });
    Device::ScreenCapture()->CaptureNextFrame("b.png", done);
    Device::ScreenCapture()->CaptureNextFrame("c.png", nullptr); // no one to tell
    EXPECT_EQ(asked, (std::vector<std::filesystem::path>{"b.png", "c.png"}));
    EXPECT_EQ(outcomes, (std::vector<std::string>{"failed", "ok"}));

    Device::Install(DeviceKind::Null);
    Device::SetCaptureFunction([&](const std::filesystem::path& path, CaptureDone) { asked.push_back(path); });
    Device::ScreenCapture()->CaptureNextFrame("d.png", done);
    EXPECT_EQ(asked.size(), 2u) << "the null capture ignores the renderer's function";
    EXPECT_EQ(outcomes.back(), "failed");
    auto* recording = dynamic_cast<RecordingScreenCapture*>(Device::ScreenCapture().get());
    ASSERT_NE(recording, nullptr);
    EXPECT_EQ(recording->Requests(), std::vector<std::filesystem::path>{"d.png"});
}

} // namespace
} // namespace eng
