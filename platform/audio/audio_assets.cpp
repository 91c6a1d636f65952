#include "platform/audio/audio_assets.h"

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_mixer.h"
#include "platform/audio/audio_source.h"
#include "platform/resources/component_registry.h"
#include "platform/resources/resources.h"

namespace eng::audio {

void Register(ComponentRegistry& registry) {
    Resources::RegisterLoader<AudioClip>({".ogg", ".wav"}, [](const AssetFile& file) -> ResultOf<AudioClipPtr> {
        return AudioClip::Load(file.file.string(), file.path);
    });
    Resources::RegisterLoader<AudioMixer>(
        {".json"}, [](const AssetFile& file) -> ResultOf<std::shared_ptr<AudioMixer>> {
            auto mixer = AudioMixer::Load(file.file.string());
            if (!mixer) {
                return ResultOf<std::shared_ptr<AudioMixer>>::Fail(file.displayName + ": " + mixer.Message());
            }
            return mixer;
        });
    registry.Register<AudioSource>("AudioSource");
    registry.RegisterWithoutFields<AudioListener>("AudioListener");
}

} // namespace eng::audio
