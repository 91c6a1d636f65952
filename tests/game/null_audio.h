#pragma once
// The game's sound for one test, on the null audio device: the engine's audio system in the world and
// the game's sound player, whose channel sources are made on the frame after this is built (step once
// before playing). Its mixer's voice count tells how many sounds play.
//
// The world must lose the system before either goes: Detach() does that (once), and the destructor
// does it when Detach() was not called, so a test that destroys its world itself detaches first.

#include "audio/audio_components.h"
#include "audio/audio_player.h"
#include "platform/audio/audio_assets.h"
#include "platform/audio/audio_system.h"
#include "platform/core/world.h"
#include "platform/resources/component_registry.h"

namespace Orra::testing {

class NullAudio {
public:
    explicit NullAudio(eng::World& world) : world_(&world), audio_(Settings()) {
        world.AddSystem(&audio_, eng::AudioSystem::kOrder);
        Torvik::AudioPlayer::Initialize();
    }
    ~NullAudio() { Detach(); }
    NullAudio(const NullAudio&) = delete;
    NullAudio& operator=(const NullAudio&) = delete;

    int Voices() { return audio_.Mixer().VoiceCount(); }
    void Detach() {
        if (world_ != nullptr) {
            world_->RemoveSystem(&audio_);
            world_ = nullptr;
        }
    }

private:
    static eng::AudioSystemSettings Settings() {
        eng::audio::Register(eng::ComponentRegistry::Global());
        Torvik::audio::Register(eng::ComponentRegistry::Global());
        eng::AudioSystemSettings settings;
        settings.device.kind = eng::AudioDeviceKind::Null;
        return settings;
    }

    eng::World* world_;
    eng::AudioSystem audio_;
};

} // namespace Orra::testing
