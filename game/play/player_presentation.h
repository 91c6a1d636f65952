#pragma once
// The robot's presentation: its look (VisualSkin), its two sound loops (PlayerAudioController) and
// its animation switches (RobotAnimationController). The shop and the reward popup reuse the look
// and the animation on display robots, so every colour goes to the renderer's own material instance:
// recolouring one robot never shows on another.
//
// VisualSkin.SetConfig(skin): the skin's bodyIndex is wrapped into [0, bodies) (negative indices
// too) and written back into the record; every material of `bodyRenderers` takes the body colour and
// every material of `blades` the blade colour; the body at bodyIndex is shown and the others hidden,
// and its slots bodyMatIndex, mainFrameMatIndex and minorFrameMatIndex take body, mainFrame and
// minorFrame (a slot the body does not have is skipped); the face moves to the first child of the
// shown body. Without bodies only the renderers and blades are coloured and the index is left alone.
//
// PlayerAudioController: the moving loop and the mode hum on two sources (made as children of the
// robot when the template gives none). A mode change cross-fades the hum: the volume falls from where
// it is to FADED_OUT_VOLUME over kFadeSeconds, the clip changes, kSwitchPause later the source starts
// again and the volume rises to the profile's over kFadeSeconds, all on game time. A source that is
// silent (not started yet, or stopped by a death) has nothing to fade out: it switches and starts at
// once and only fades in. A second change drops the fade still running, so it starts from the volume
// reached. The moving loop is never
// louder than the "moving" profile's volume. A profile's volume is read at its value for 1 (the
// upper constant of a range), the same every time.
//
// Main thread only.

#include <vector>

#include "framework/ui/base.h"
#include "game/config/sound_effects.h"
#include "game/play/player.h"
#include "platform/animation/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/data/fields.h"
#include "platform/data/math_json.h"
#include "platform/math/color.h"
#include "platform/render/renderer.h"

namespace Orra {

// The robot's skins. Only the record a skin is made of lives here so far; the list of skins and its
// asset come with the shop.
struct SkinConfig {
    struct SkinModel {
        int bodyIndex = 0;
        eng::Color body = eng::Color::White();
        eng::Color blade = eng::Color::White();
        eng::Color mainFrame = eng::Color::White();
        eng::Color minorFrame = eng::Color::White();
        ENG_FIELDS(bodyIndex, body, blade, mainFrame, minorFrame)
    };
};

class VisualSkin : public Torvik::Base {
public:
    eng::Ref<eng::SceneObject> face;
    std::vector<eng::Ref<eng::MeshRenderer>> bodyRenderers;
    std::vector<eng::Ref<eng::MeshRenderer>> blades;
    std::vector<eng::Ref<eng::MeshRenderer>> bodies; // one per body shape
    int bodyMatIndex = 0;
    int minorFrameMatIndex = 1;
    int mainFrameMatIndex = 2;
    ENG_FIELDS(face, bodyRenderers, blades, bodies, bodyMatIndex, minorFrameMatIndex, mainFrameMatIndex)

    void SetConfig(SkinConfig::SkinModel& skin);
};

class PlayerAudioController : public Torvik::Base {
public:
    static constexpr float FADED_OUT_VOLUME = 0.01f;
    static constexpr float kFadeSeconds = 0.5f; // each half of a cross-fade
    static constexpr float kSwitchPause = 0.1f; // seconds between the clip change and the restart

    eng::Ref<eng::AudioSource> movingSource;
    eng::Ref<eng::AudioSource> modeSource;
    ENG_FIELDS(movingSource, modeSource)

    // The moving loop starts silent, the mode source starts, then the robot's current mode plays.
    void StartPlaying();
    void PlaySoundByPlayerMode(PlayerMode mode);
    void StopPlaying();
    // The moving loop's volume: `volume`, capped at the "moving" profile's.
    void SetMovingVolume(float volume);
    eng::Routine FadingEffect(eng::Ref<eng::AudioSource> source, eng::AudioClipPtr clip, float volume, float duration);

    // A profile's volume at its value for 1; 0 without a profile.
    static float ProfileVolume(const SoundProfile& profile);

private:
    void MakeSources();

    eng::RoutineHandle fade_;
};

class RobotAnimationController : public Torvik::Base {
public:
    static constexpr const char* ANIM_STATE_BOOL_KEY = "killing";
    static constexpr const char* ANIM_STATE_TRIGGER_GUN = "GunTrigger";

    eng::Ref<eng::Animator> animator;
    ENG_FIELDS(animator)

    // Takes the object's own animator when none was set.
    void Start() override;
    void SetActiveKiller(bool killer);
    void ToggleGun();

private:
    eng::Animator* Machine();
};

} // namespace Orra
