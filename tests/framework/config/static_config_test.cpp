#include "framework/config/static_config.h"

#include <gtest/gtest.h>

#include "config_fixture.h"
#include "framework/config/core.h"
#include "platform/base/log.h"

namespace config_samples {

struct Model {
    int coins = 0;
    std::string label = "fresh";
    ENG_FIELDS(coins, label)
    bool operator==(const Model&) const = default;
};

struct Gameplay : Torvik::StaticConfig<Gameplay> {
    float speed = 1.0f;
    std::string title = "default";
    ENG_FIELDS(speed, title)

    Model model;
    int initializeCount = 0;
    bool instanceReadyDuringInitialize = false;

    void OnInitialize() override {
        ++initializeCount;
        instanceReadyDuringInitialize = &Instance() == this && DataKey() == Name() + std::to_string(version);
        model = LoadData(Model{});
    }
    static void Save(const Model& m) { SaveData(m); }
    static Model Load() { return LoadData(Model{}); }
    static std::string Key() { return DataKey(); }
};

template <class T>
struct Box {};

struct Outer {
    struct Inner {};
};

} // namespace config_samples

namespace game_layer {
struct Config : Torvik::StaticConfig<Config> {
    int level = 0;
    ENG_FIELDS(level)
    static void Save(int v) { SaveData(v); }
    static int Load() { return LoadData(-1); }
};
} // namespace game_layer

namespace services_layer {
struct InfrastructureConfig {};
struct Config : Torvik::StaticConfig<Config, InfrastructureConfig> {
    int level = 0;
    ENG_FIELDS(level)
    static void Save(int v) { SaveData(v); }
    static int Load() { return LoadData(-1); }
};
} // namespace services_layer

namespace {

using config_samples::Gameplay;
using config_samples::Model;
using config_test::ConfigTest;

TEST(ShortTypeName, DropsNamespacesAndTemplateArguments) {
    EXPECT_EQ(Torvik::ShortTypeName<Torvik::Core>(), "Core");
    EXPECT_EQ(Torvik::ShortTypeName<services_layer::InfrastructureConfig>(), "InfrastructureConfig");
    EXPECT_EQ(Torvik::ShortTypeName<config_samples::Box<services_layer::Config>>(), "Box");
    EXPECT_EQ(Torvik::ShortTypeName<config_samples::Outer::Inner>(), "Inner");
    EXPECT_EQ(Torvik::ShortTypeName<int>(), "int");
}

TEST_F(ConfigTest, InstanceLoadsOnceAndInitialisesBeforeReturning) {
    WriteAsset("Gameplay", R"({"speed":2.5,"title":"authored","unknown":true})");
    Gameplay& first = Gameplay::Instance();
    EXPECT_EQ(first.Name(), "Gameplay");
    EXPECT_FLOAT_EQ(first.speed, 2.5f);
    EXPECT_EQ(first.title, "authored");
    EXPECT_EQ(first.initializeCount, 1);
    EXPECT_TRUE(first.instanceReadyDuringInitialize);

    WriteAsset("Gameplay", R"({"speed":9,"title":"changed"})");
    EXPECT_EQ(&Gameplay::Instance(), &first);
    EXPECT_FLOAT_EQ(Gameplay::Instance().speed, 2.5f);
    EXPECT_EQ(first.initializeCount, 1);
}

TEST_F(ConfigTest, DataObjectsAreKeyedByAssetNameAndVersion) {
    WriteAsset("Gameplay", R"({"speed":2})");
    EXPECT_EQ(Gameplay::Key(), "Gameplay1");
    Gameplay::Save(Model{5, "saved"});
    EXPECT_TRUE(std::filesystem::exists(DataFile("Gameplay1")));
    EXPECT_EQ(Gameplay::Load(), (Model{5, "saved"}));

    // Raising the version hides the old object and leaves its file in place.
    WriteAsset("Gameplay", R"({"version":2})");
    Gameplay::ResetInstance();
    EXPECT_EQ(Gameplay::Key(), "Gameplay2");
    EXPECT_EQ(Gameplay::Instance().model, Model{});
    Gameplay::Save(Model{6, "second"});
    EXPECT_TRUE(std::filesystem::exists(DataFile("Gameplay1")));
    EXPECT_TRUE(std::filesystem::exists(DataFile("Gameplay2")));

    // The data object is read back during initialisation.
    Gameplay::ResetInstance();
    EXPECT_EQ(Gameplay::Instance().model, (Model{6, "second"}));
}

TEST_F(ConfigTest, TwoClassesNamedConfigReadTheirOwnAssetsAndData) {
    WriteAsset("Config", R"({"level":1})");
    WriteAsset("InfrastructureConfig", R"({"level":2})");
    EXPECT_EQ(game_layer::Config::Instance().level, 1);
    EXPECT_EQ(services_layer::Config::Instance().level, 2);
    EXPECT_EQ(services_layer::Config::Instance().Name(), "InfrastructureConfig");

    game_layer::Config::Save(10);
    services_layer::Config::Save(20);
    EXPECT_EQ(game_layer::Config::Load(), 10);
    EXPECT_EQ(services_layer::Config::Load(), 20);
    EXPECT_TRUE(std::filesystem::exists(DataFile("Config1")));
    EXPECT_TRUE(std::filesystem::exists(DataFile("InfrastructureConfig1")));
}

TEST_F(ConfigTest, ADamagedDataObjectFallsBackToTheDefaultInsteadOfThrowing) {
    WriteAsset("Gameplay", R"({"speed":3})");
    config_test::WriteFile(DataFile("Gameplay1"), "\x01\x02garbage");
    eng::LogCapture log;
    Gameplay* loaded = nullptr;
    EXPECT_NO_THROW(loaded = &Gameplay::Instance());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->model, Model{});
    EXPECT_FLOAT_EQ(loaded->speed, 3.0f);
    EXPECT_TRUE(log.Contains(eng::LogLevel::Error, "Gameplay1"));
    // The next save replaces it normally.
    Gameplay::Save(Model{1, "fixed"});
    EXPECT_EQ(Gameplay::Load(), (Model{1, "fixed"}));
}

TEST_F(ConfigTest, AMissingOrBrokenAssetIsLoggedAndItsDefaultsStandIn) {
    for (const char* text : {"", "{\"speed\": 2", R"({"speed":"fast","title":"kept"})"}) {
        SCOPED_TRACE(text);
        if (*text == '\0') {
            RemoveAsset("Gameplay");
        } else {
            WriteAsset("Gameplay", text);
        }
        Gameplay::ResetInstance();
        eng::LogCapture log;
        Gameplay& config = Gameplay::Instance();
        EXPECT_FLOAT_EQ(config.speed, 1.0f);
        EXPECT_EQ(config.initializeCount, 1);
        EXPECT_EQ(config.Name(), "Gameplay");
        EXPECT_TRUE(log.Contains(eng::LogLevel::Error, "Configs/Gameplay"));
    }
    EXPECT_EQ(Gameplay::Instance().title, "kept"); // readable fields of a partly broken asset are kept
}

} // namespace
