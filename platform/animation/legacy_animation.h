#pragma once
// Clip playback without a state machine, for small objects (keys, pickups, UI flourishes).
//
// Clips are added by name. Play starts one at full weight and stops the others; CrossFade fades
// it in over `seconds` while every other playing clip fades out over the same time (stopping once
// silent). Once-clips stop (and rewind) when they reach their end; ClampForever holds the last pose
// and keeps playing. Weights of the playing clips blend the pose as in PoseBlender. Events fire
// for clips that are not fading out.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/animation/animation_clip.h"
#include "platform/animation/pose_blender.h"
#include "platform/core/component.h"
#include "platform/resources/asset_ref.h"

namespace eng {

// One clip's playback state inside a LegacyAnimation.
struct ClipPlayback {
    std::string name;
    AnimationClipPtr clip;
    double time = 0; // seconds since it started, unwrapped
    float speed = 1;
    float weight = 0;
    float targetWeight = 0;
    float fadeRate = 0; // weight per second; 0 jumps to the target
    WrapMode wrapMode = WrapMode::Once;
    bool enabled = false;
    bool fireStart = true;

    float Length() const { return clip ? clip->Length() : 0.0f; }
    float NormalizedTime() const { return Length() > 0 ? static_cast<float>(time / Length()) : 0.0f; }
};

class LegacyAnimation final : public Behaviour {
public:
    // Authored settings; templates add the clips: {"clips": [{"asset": "Animations/Key/Spin"}]}.
    struct Settings {
        bool playAutomatically = true; // plays `defaultClip` on Start
        std::string defaultClip;
        ENG_FIELDS(playAutomatically, defaultClip)
    };

    LegacyAnimation() = default;
    explicit LegacyAnimation(const Settings& settings) : settings_(settings) {}

    int ExecutionOrder() const override { return 1000; }
    void Awake() override;
    void Start() override;

    template <class V>
    void VisitFields(V& v) {
        settings_.VisitFields(v);
        v("clips", clipAssets_);
    }
    template <class V>
    void VisitFields(V& v) const {
        settings_.VisitFields(v);
        v("clips", clipAssets_);
    }
    void Update() override;

    // Adds (or replaces) a clip under `name` (the clip's own name when empty). The first clip
    // added becomes the default one when none is set.
    void AddClip(AnimationClipPtr clip, std::string name = {});
    void RemoveClip(std::string_view name);
    int ClipCount() const { return static_cast<int>(states_.size()); }
    ClipPlayback* State(std::string_view name);

    // False when there is no such clip. Playing an already playing clip keeps its time.
    bool Play(std::string_view name);
    bool Play() { return Play(settings_.defaultClip); }
    bool CrossFade(std::string_view name, float seconds = 0.3f);
    void Stop();
    void Stop(std::string_view name);
    bool IsPlaying(std::string_view name) const;
    bool IsPlaying() const;
    // Back to time 0 for every clip (or one), playing or not.
    void Rewind();
    void Rewind(std::string_view name);

    const std::string& DefaultClip() const { return settings_.defaultClip; }
    void SetDefaultClip(std::string name) { settings_.defaultClip = std::move(name); }

    // Advances by `seconds` and writes the pose; Update calls it with the frame time.
    void Advance(float seconds);
    // Writes the current pose without advancing.
    void Sample();

private:
    ClipPlayback* Find(std::string_view name);
    const ClipPlayback* Find(std::string_view name) const;
    void Halt(ClipPlayback& s);

    Settings settings_;
    std::vector<AssetRef<AnimationClip>> clipAssets_; // added under their clip names in Awake
    std::vector<ClipPlayback> states_;
    PoseBlender blender_;
    std::vector<const AnimationEvent*> events_;
};

} // namespace eng
