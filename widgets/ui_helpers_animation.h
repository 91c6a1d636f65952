#pragma once
// Players of the legacy clip animation (a weighted random pick per group, a fixed cycle) and the
// older colour animation of UI graphics.

#include <string>
#include <vector>

#include "platform/animation/animation_clip.h"
#include "platform/animation/legacy_animation.h"
#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/data/fields.h"
#include "platform/data/math_json.h"
#include "platform/math/gradient.h"
#include "platform/math/random.h"
#include "platform/resources/asset_ref.h"
#include "platform/ui/graphic.h"

namespace Torvik {

// Plays the clips of `target` by id or by a weighted random pick within a group. Each entry's clip
// (when set) is added to the target under `name` on creation. The remaining length of the clip last
// started counts down on game time; DiscardNext picks wait for it to reach 0.
class SimpleAnimation : public eng::Behaviour {
public:
    struct AnimationData {
        std::string title; // for the designer only
        std::string name;  // the clip's name in the target
        eng::AssetRef<eng::AnimationClip> clip;
        int id = 0;
        int group = 0;
        int chance = 1; // copies in the group's pool: the pick's weight
        ENG_FIELDS(title, name, clip, id, group, chance)
    };
    enum class Mode { StopPrevious = 0, DiscardNext = 1 };
    static constexpr std::size_t kPoolCapacity = 32; // further copies are dropped with a warning

    eng::Ref<eng::LegacyAnimation> target;
    std::vector<AnimationData> animations;
    ENG_FIELDS(target, animations)

    void Awake() override;
    void Update() override;

    // Plays the entry's clip by name and makes it the current one (id, state, remaining length).
    void Play(const AnimationData& anim);
    // The first entry with `id`, unless `justOnce` and that id is already the one playing; forgets
    // the group pool, so the next PlayRandom rebuilds it.
    void PlayById(int id, bool justOnce);
    // A weighted pick among the entries of `group`: a different id plays, the same id only has its
    // remaining length renewed. In DiscardNext mode nothing changes while the current clip has time
    // left; an empty group changes nothing.
    void PlayRandom(int group, Mode mode);
    // Rewinds and stops the target if it plays, and forgets the current id.
    void Stop();

    int CurrentId() const { return currentId_; }
    // The entry last played, or null.
    const AnimationData* CurrentState() const;
    float RemainingLength() const { return remaining_; }
    // The generator of the picks; the process's global one unless set (tests seed their own).
    void SetRandom(eng::Random* random) { random_ = random; }

private:
    void RebuildPool(int group);
    float LengthOf(const AnimationData& anim) const;

    std::vector<int> groups_; // indices into animations, each repeated `chance` times
    int lastGroup_ = -1;
    float remaining_ = -1;
    int currentIndex_ = -1;
    int currentId_ = -1;
    eng::Random* random_ = nullptr;
};

// Whenever `target` plays nothing, cross-fades the next name of `animations` in (cyclically, from the
// first) over kFadeSeconds, fading every other clip out. An empty list does nothing.
class SequentialAnimation : public eng::Behaviour {
public:
    static constexpr float kFadeSeconds = 0.1f;

    eng::Ref<eng::LegacyAnimation> target;
    std::vector<std::string> animations;
    ENG_FIELDS(target, animations)

    void Update() override;
    // The index of the entry that plays next.
    std::size_t NextIndex() const { return next_; }

private:
    std::size_t next_ = 0;
};

// Writes a gradient's colour into `graphic` every frame (and on its first frame), at a time that runs
// over [0, length] seconds of game time at `speed`: PingPong turns at either end, Loop jumps back to 0
// after the end, Once stops at the end and keeps writing the final colour. copyMode All writes the
// whole colour, RGB keeps the graphic's alpha, A keeps its red, green and blue. With randomTime it
// starts at a random time within the length. A length of 0 or less holds the gradient's start colour.
class OldUIColorAnimation : public eng::Behaviour {
public:
    enum class CopyMode { All = 0, RGB = 1, A = 2 };
    enum class WrapMode { PingPong = 0, Loop = 1, Once = 2 };

    eng::Ref<eng::Graphic> graphic;
    eng::Gradient gradient;
    CopyMode copyMode = CopyMode::All;
    WrapMode wrapMode = WrapMode::PingPong;
    float speed = 1;
    float length = 1; // seconds
    bool randomTime = true;
    ENG_FIELDS(graphic, gradient, copyMode, wrapMode, speed, length, randomTime)

    void Start() override;
    void Update() override;

    // Advances by `seconds` and writes the colour.
    void Step(float seconds);
    float Time() const { return time_; }

private:
    float time_ = 0;
    float direction_ = 1;
};

} // namespace Torvik
