#pragma once
// Hooks the audio layer into resources and templates. The app calls this once at start-up (and a
// test in its set-up, since resetting resources drops loaders):
//   - Resources::Load<AudioClip>("Musics/Level1") reads ".ogg" then ".wav"; a file that does not
//     decode logs one error and loads as a silent clip (AudioClip::Load);
//   - Resources::Load<AudioMixer>("Configs/AudioMixer") reads the mixer's ".json";
//   - templates may add "AudioSource" (with its fields) and "AudioListener".

namespace eng {

class ComponentRegistry;

namespace audio {

void Register(ComponentRegistry& registry);

} // namespace audio
} // namespace eng
