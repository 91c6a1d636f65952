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

#include <string>
#include <vector>

#include "framework/config/static_config.h"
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

// The robot's skins, "Configs/SkinConfig". A skin is its index in `skins`; skin 0 is the one every
// profile owns and wears at its first session. A name goes verbatim into analytics JSON (the shop's
// spend item "shop_<name>"), so names hold no '"' and no '\\'.
class SkinConfig : public Torvik::StaticConfig<SkinConfig> {
public:
    struct SkinModel {
        std::string name;
        int cost = 0; // coins
        int bodyIndex = 0;
        eng::Color body = eng::Color::White();
        eng::Color blade = eng::Color::White();
        eng::Color mainFrame = eng::Color::White();
        eng::Color minorFrame = eng::Color::White();
        ENG_FIELDS(name, cost, bodyIndex, body, blade, mainFrame, minorFrame)
    };

    std::vector<SkinModel> skins;
    ENG_FIELDS(skins)

    // The loaded list; one plain skin 0 when the asset has none, so a skin index always resolves.
    static std::vector<SkinModel>& Skins();
    // `id` wrapped into the list (a profile stored by a build with more skins still wears one).
    static int Clamp(int id);

    void OnInitialize() override;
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
    // SetConfig with skin `id` of the list (wrapped).
    void Wear(int id);
    // The skin last put on by Wear (wrapped); -1 before the first.
    int Worn() const { return worn_; }
    // The worn skin (Profile::SkinId; skin 0 without the game's profile record) when the robot is made.
    void Start() override;

private:
    int worn_ = -1;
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
