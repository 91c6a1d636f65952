#include "framework/config/core.h"

#include <gtest/gtest.h>

#include <random>

#include "config_fixture.h"
#include "framework/config/app_info.h"
#include "framework/config/player_prefs_ex.h"
#include "platform/base/log.h"
#include "platform/device/device.h"

namespace {

using config_test::ConfigTest;
using config_test::kTestDevice;
using config_test::kTestKey;
using config_test::kTestSalt;
using Torvik::Core;

TEST(CoreMD5, HashesAsciiTextFollowedBySaltAsUpperCaseHex) {
    struct Case {
        std::string_view str;
        std::string_view salt;
        std::string_view digest;
    };
    const Case cases[] = {
        {"", "", "D41D8CD98F00B204E9800998ECF8427E"},
        {"abc", "", "900150983CD24FB0D6963F7D28E17F72"},
        {"a", "bc", "900150983CD24FB0D6963F7D28E17F72"},
        {"", "abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"The quick brown fox jumps over the lazy dog", "", "9E107D9D372BB6826BD81D3542A419D6"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Core::ComputeMD5(c.str, c.salt), c.digest) << "\"" << c.str << "\" + \"" << c.salt << "\"";
    }
}

TEST(CoreMD5, HashesEveryNonAsciiCharacterAsOneQuestionMark) {
    EXPECT_EQ(Core::ComputeMD5("caf\xC3\xA9", ""), Core::ComputeMD5("caf?", ""));
    EXPECT_EQ(Core::ComputeMD5("\xE6\x97\xA5\xE6\x9C\xAC", "x"), Core::ComputeMD5("??", "x"));
    EXPECT_EQ(Core::ComputeMD5("\xF0\x9F\xA4\x96!", ""), Core::ComputeMD5("?!", ""));
    EXPECT_EQ(Core::ComputeMD5("a\xFF", ""), Core::ComputeMD5("a?", "")); // a stray byte
}

TEST(CoreCipher, WrapsEachByteModulo256AndRestartsTheKeyOnEveryCall) {
    const std::vector<std::uint8_t> key = {0x20, 0x01};
    EXPECT_EQ(Core::Encrypt(std::vector<std::uint8_t>{0xF0}, key), (std::vector<std::uint8_t>{0x10}));
    EXPECT_EQ(Core::Decrypt(std::vector<std::uint8_t>{0x10}, key), (std::vector<std::uint8_t>{0xF0}));
    EXPECT_EQ(Core::Encrypt(std::vector<std::uint8_t>{0, 0, 0, 0xFF}, key),
              (std::vector<std::uint8_t>{0x20, 0x01, 0x20, 0x00}));
    const std::vector<std::uint8_t> data = {9, 8, 7};
    EXPECT_EQ(Core::Encrypt(data, key), Core::Encrypt(data, key));
    EXPECT_TRUE(Core::Encrypt(std::vector<std::uint8_t>{}, key).empty());
}

TEST(CoreGameName, TakesTheLastIdentifierPieceElseTheProductNameWithoutSpaces) {
    struct Case {
        std::string_view identifier;
        std::string_view product;
        std::string_view expected;
    };
    const Case cases[] = {
        {"a.b.c", "Product", "c"},
        {"com.Quendal.OrraGame", "Product", "OrraGame"},
        {"a.b.", "Product", "b"},
        {"single", "Product", "single"},
        {"", "My Robot Game", "myrobotgame"},
        {"...", "My Robot Game", "myrobotgame"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Core::GetGameName(c.identifier, c.product), c.expected) << "\"" << c.identifier << "\"";
    }
}

TEST_F(ConfigTest, CoreVersionIsKnownWithoutLoadingTheAsset) {
    EXPECT_EQ(Core::Version, "7.1.9");
    EXPECT_FALSE(Core::Loaded());
}

TEST_F(ConfigTest, CoreDerivesItsKeyAndHashesOnceAndForgetsTheTexts) {
    Core& core = Core::Instance();
    EXPECT_TRUE(core.securityOptions.cryptokey.empty());
    EXPECT_TRUE(core.securityOptions.salt.empty());
    EXPECT_EQ(Core::BaseDeviceId(), kTestDevice);
    EXPECT_EQ(Core::DeviceId(), Core::ComputeMD5(kTestDevice, kTestSalt));
    EXPECT_EQ(Core::Salt(), Core::ComputeMD5(kTestSalt, kTestSalt));
    EXPECT_EQ(Core::CryptoKey().size(), kTestKey.size() + 32);
    EXPECT_EQ(Core::CryptoKey(), ExpectedKey());
    EXPECT_EQ(Core::GameName(), "orra");
    EXPECT_EQ(&Core::Instance(), &core);
}

TEST_F(ConfigTest, CoreCipherRoundTripsRandomBuffersWithTheDerivedKey) {
    std::mt19937 rng(7);
    for (std::size_t size : {0u, 1u, 44u, 45u, 46u, 1000u}) {
        std::vector<std::uint8_t> data(size);
        for (auto& b : data) {
            b = static_cast<std::uint8_t>(rng());
        }
        const std::vector<std::uint8_t> enciphered = Core::Encrypt(data);
        ASSERT_EQ(enciphered.size(), size);
        EXPECT_EQ(Core::Decrypt(enciphered), data) << size << " bytes";
    }
}

TEST_F(ConfigTest, DeviceIdIsStableForOneSaltAndChangesWithTheSalt) {
    const std::string first = Core::DeviceId();
    Core::ResetForTests();
    EXPECT_EQ(Core::DeviceId(), first);

    WriteCore(kTestKey, "another-salt");
    Core::ResetForTests();
    EXPECT_NE(Core::DeviceId(), first);
    EXPECT_EQ(Core::BaseDeviceId(), kTestDevice);
}

TEST_F(ConfigTest, MachineDeviceIdSurvivesWipingTheAppData) {
    Torvik::AppInfo::Set(Torvik::AppInfo{}); // the machine's own identity
    const std::string before = Core::DeviceId();
    config_test::WriteFile(DataDir() / "some-file", "x");
    Torvik::PlayerPrefsEx::ClearData();
    Core::ResetForTests();
    EXPECT_EQ(Core::DeviceId(), before);
    EXPECT_EQ(Core::BaseDeviceId().size(), 32u);
}

TEST_F(ConfigTest, MachineDeviceIdUsesTheFirstUsableSourceAndIsAppSpecific) {
    const auto dir = DataDir() / "ids";
    config_test::WriteFile(dir / "blank", " \n");
    config_test::WriteFile(dir / "a", "0123456789abcdef0123456789abcdef\n");
    config_test::WriteFile(dir / "b", "fedcba9876543210fedcba9876543210\n");
    config_test::WriteFile(dir / "host", "box\n");
    const auto id = [&](std::vector<std::filesystem::path> files, std::string host = "box") {
        Torvik::MachineIdSources sources;
        sources.files = std::move(files);
        sources.hostName = [host] { return host; };
        return Torvik::MachineDeviceId("com.quendal.orra", sources);
    };
    const std::string fromA = id({dir / "a"});
    EXPECT_EQ(fromA.size(), 32u);
    EXPECT_EQ(fromA.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(fromA.find("0123456789abcdef"), std::string::npos) << "the machine id is handed out as it is";
    EXPECT_EQ(id({dir / "missing", dir / "a"}), fromA);
    EXPECT_EQ(id({dir / "blank", dir / "a", dir / "b"}), fromA);
    EXPECT_NE(id({dir / "b"}), fromA);
    EXPECT_EQ(id({dir / "missing"}, "box"), id({dir / "host"}));
    Torvik::MachineIdSources sources;
    sources.files = {dir / "a"};
    EXPECT_NE(Torvik::MachineDeviceId("com.other.game", sources), fromA);
}

// The value a machine got before the machine's identity moved into the device layer: a changed
// derivation would give every player a new device id.
TEST_F(ConfigTest, TheDeviceIdOfAFixedMachineIdFileIsUnchanged) {
    const auto file = DataDir() / "ids" / "machine-id";
    config_test::WriteFile(file, "0123456789abcdef0123456789abcdef\n");
    constexpr const char* kExpected = "c6557dc0b71c4c85403234dad127cb98";
    Torvik::MachineIdSources sources;
    sources.files = {file};
    EXPECT_EQ(Torvik::MachineDeviceId("com.quendal.orra", sources), kExpected);

    eng::DeviceServices device;
    device.machineIdentity = std::make_shared<eng::SystemMachineIdentity>(sources);
    eng::Device::Install(device);
    Torvik::AppInfo::Set(Torvik::AppInfo{});
    EXPECT_EQ(Torvik::AppInfo::DeviceIdentifier(), kExpected) << "the installed device's machine identity";
}

TEST_F(ConfigTest, MissingCoreAssetIsLoggedAndLeavesAUsableKey) {
    RemoveAsset("Core");
    eng::LogCapture log;
    EXPECT_EQ(Core::CryptoKey().size(), Core::SecurityOptions{}.cryptokey.size() + 32);
    EXPECT_TRUE(log.Contains(eng::LogLevel::Error, "Configs/Core"));
}

TEST_F(ConfigTest, CoreNeverLogsItsTexts) {
    eng::LogCapture log;
    WriteAsset("Core", R"({"securityOptions":{"cryptokey":"dev-only-secret-text","salt":"salty-text"}})");
    Core::ResetForTests();
    (void)Core::Instance();
    Torvik::PlayerPrefsEx::SetObject("k", 1);
    (void)Torvik::PlayerPrefsEx::GetObject("k", 0);
    for (const auto& entry : log.Entries()) {
        EXPECT_EQ(entry.text.find("secret-text"), std::string::npos) << entry.text;
        EXPECT_EQ(entry.text.find("salty"), std::string::npos) << entry.text;
        EXPECT_EQ(entry.text.find(Core::Salt()), std::string::npos) << entry.text;
    }
}

} // namespace
