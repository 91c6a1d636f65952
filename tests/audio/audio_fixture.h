#pragma once
// A headless world with an audio system on the null device and a temporary resources root: a small
// mixer, constant-valued sound clips, profiles and tagged music files
// listed in Configs/ResourceFiles.json. A test may end the run and start another one on the same
// preferences file (`Restart`), as a new session of the game would.

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "audio/audio_components.h"
#include "audio/audio_manager.h"
#include "audio/audio_player.h"
#include "framework/http/resource_files.h"
#include "platform/audio/audio_assets.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/resources/component_registry.h"
#include "platform/resources/resources.h"
#include "platform/storage/files.h"
#include "platform/storage/preferences.h"
#include "platform/testing/world_fixture.h"

namespace audio_test {

inline constexpr int kRate = 8000;

// Mono 16-bit WAV bytes of `seconds` of one constant sample value.
inline std::vector<std::uint8_t> ConstantWav(float value, double seconds) {
    std::vector<float> samples(static_cast<std::size_t>(seconds * kRate), value);
    return eng::EncodeWav16(samples, 1, kRate);
}

inline constexpr std::string_view kNarratorGroup = R"(, {"name": "Narrator", "parent": "Master"})";
inline const char* kMixer = R"({
  "groups": [{"name": "Master"}, {"name": "VFX", "parent": "Master"}, {"name": "UI", "parent": "Master"},
             {"name": "Music", "parent": "Master"}, {"name": "Ambient", "parent": "Master"}, {"name": "Narrator", "parent": "Master"}],
  "exposed": [{"name": "MasterVolume", "group": "Master"}, {"name": "VFXVolume", "group": "Master/VFX"},
              {"name": "UIVolume", "group": "Master/UI"}, {"name": "MusicVolume", "group": "Master/Music"},
              {"name": "AmbientVolume", "group": "Master/Ambient"}],
  "snapshots": [{"name": "Loud", "values": {"MusicVolume": 0}}, {"name": "Quiet", "values": {"MusicVolume": -20}}],
  "startSnapshot": "Loud"
})";

// Music files: name -> tags and id, as the resource list derives them.
struct MusicFile {
    std::string name;
    double seconds;
};
inline const std::vector<MusicFile> kMusic = {
    {"Song_1_x", 0.25}, {"Song_2_x", 0.25}, {"Song_3_x", 0.25}, {"Menu_4", 30},  {"Alpha_5_a", 30},
    {"Beta_6_b", 30},   {"Odd_7_y", 30},    {"Odd_8_y", 30},    {"Odd_9_y", 30},
};

class AudioFixture : public ::testing::Test {
protected:
    AudioFixture() { StartRun(); }
    ~AudioFixture() override {
        EndRun();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    eng::World& World() { return headless_->World(); }
    eng::testing::HeadlessWorld& Headless() { return *headless_; }
    eng::AudioSystem& Audio() { return *audio_; }
    void Step(int frames = 1) { headless_->Step(frames); }
    void RunFor(double seconds) { headless_->RunFor(seconds); }
    const std::filesystem::path& Root() const { return root_; }

    // Saves the preferences, ends the run and starts a new one on a copy of the saved file.
    void Restart() {
        ASSERT_TRUE(eng::Preferences::Current().Save().IsOk());
        auto saved = eng::ReadAllText(eng::Preferences::Current().FilePath());
        ASSERT_TRUE(saved.IsOk());
        const std::string text = *saved;
        EndRun();
        StartRun();
        ASSERT_TRUE(eng::WriteAllText(eng::Preferences::Current().FilePath(), text).IsOk());
        eng::Preferences::ResetForTests(); // read from the file on next use
    }

    // The packaged resources of the build (the ctest environment names them).
    static std::filesystem::path PackagedResources() {
        if (const char* env = std::getenv("ORRA_RESOURCES"); env != nullptr && *env != '\0') {
            return env;
        }
        return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "resources";
    }

    void WriteText(const std::string& relative, std::string_view text) {
        std::filesystem::create_directories((root_ / relative).parent_path());
        ASSERT_TRUE(eng::WriteAllText(root_ / relative, text).IsOk());
    }
    void WriteBytes(const std::string& relative, const std::vector<std::uint8_t>& bytes) {
        std::filesystem::create_directories((root_ / relative).parent_path());
        ASSERT_TRUE(eng::WriteAllBytes(root_ / relative, bytes).IsOk());
    }

    // A profile written under Sounds/Profiles and loaded.
    std::shared_ptr<Torvik::AudioPlayerProfile> Profile(const std::string& name, std::string_view json) {
        WriteText("Sounds/Profiles/" + name + ".json", json);
        return eng::Resources::Load<Torvik::AudioPlayerProfile>("Sounds/Profiles/" + name);
    }

    // The player with its channel sources (after its first frame).
    Torvik::AudioPlayer* StartPlayer() {
        Torvik::AudioPlayer* player = Torvik::AudioPlayer::Initialize();
        Step();
        return player;
    }
    // The manager's runner after its first frame.
    Torvik::AudioManagerRunner* StartManager() {
        Torvik::AudioManagerRunner* runner = Torvik::AudioManager::Initialize();
        Step();
        return runner;
    }

    // The current music of the manager, or null.
    static eng::AudioSource* Music() {
        const auto& ref = Torvik::AudioManager::CurrentSource().source;
        return ref.Alive() ? ref.Get() : nullptr;
    }
    static std::string ClipName(const eng::AudioSource* source) {
        return source != nullptr && source->Clip() ? source->Clip()->Name() : std::string("(none)");
    }

    // Pulls `seconds` of output from the null device, which is what moves voices forward.
    void PullSeconds(double seconds) { audio_->Pull(static_cast<int>(seconds * audio_->Mixer().SampleRate())); }

    // Left-channel value of the next output frame.
    float PullOne() { return audio_->Pull(1).at(0); }

    // The tree of the first run (Restart keeps it).
    void WriteTree() {
        WriteText("Configs/AudioMixer.json", kMixer);
        WriteBytes("Sounds/Blade.wav", ConstantWav(0.25f, 1));
        WriteBytes("Sounds/Click.wav", ConstantWav(0.5f, 1));
        for (const MusicFile& m : kMusic) {
            WriteBytes("Musics/" + m.name + ".wav", ConstantWav(0.125f, m.seconds));
        }
        auto list = Torvik::ResourceFiles::Scan(root_);
        ASSERT_TRUE(list.IsOk()) << list.Message();
        WriteText("Configs/ResourceFiles.json", list->ToJsonText());
    }

private:
    void StartRun() {
        headless_ = std::make_unique<eng::testing::HeadlessWorld>();
        if (root_.empty()) {
            root_ = headless_->DataDir().parent_path().parent_path() /
                    (headless_->DataDir().parent_path().filename().string() + "-resources");
            std::filesystem::create_directories(root_);
            WriteTree();
        }
        eng::Resources::SetRoot(root_);
        eng::audio::Register(eng::ComponentRegistry::Global());
        Torvik::audio::Register(eng::ComponentRegistry::Global());
        eng::AudioSystemSettings settings;
        settings.device.kind = eng::AudioDeviceKind::Null;
        audio_ = std::make_unique<eng::AudioSystem>(settings);
        World().AddSystem(audio_.get(), eng::AudioSystem::kOrder);
    }
    void EndRun() {
        if (!headless_) {
            return;
        }
        World().RemoveSystem(audio_.get());
        headless_.reset();
        audio_.reset();
    }

    std::filesystem::path root_;
    std::unique_ptr<eng::testing::HeadlessWorld> headless_;
    std::unique_ptr<eng::AudioSystem> audio_;
};

} // namespace audio_test
