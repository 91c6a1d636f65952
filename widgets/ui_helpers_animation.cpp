/*
 * Drives legacy clips and UI colours from per-frame updates. The clip player starts an entry by id
 * or by a weighted draw from a pool of indices, and keeps its own countdown, which decides whether
 * a draw may interrupt. The pool is cached for the last group drawn and dropped when an entry is
 * played by id. The sequential player polls its target and fades in the next name once nothing
 * plays. The colour player first moves its clock by the wrap mode, then samples the gradient and
 * writes the channels the copy mode selects.
 */
#include "widgets/ui_helpers_animation.h"

#include <algorithm>

#include "platform/base/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/time.h"
#include "platform/math/mathf.h"

namespace Torvik {

// --- SimpleAnimation ---

void SimpleAnimation::Awake() {
    eng::LegacyAnimation* legacy = target.Get();
    if (legacy == nullptr) {
        return;
    }
    for (const AnimationData& a : animations) {
        // A name the target already knows is left alone, so of two entries sharing a name the
        // first one's clip is used.
        if (a.clip && legacy->State(a.name) == nullptr) {
            legacy->AddClip(a.clip.Shared(), a.name);
        }
    }
}

void SimpleAnimation::Update() {
    // Runs on below 0 after the clip's length has passed; PlayRandom only tests for a value above
    // 0.
    remaining_ -= eng::Time::DeltaTime();
}

// The index is checked on each call because the public list may have shrunk since Play. The
// pointer leads into that list, so resizing it can invalidate the result.
const SimpleAnimation::AnimationData* SimpleAnimation::CurrentState() const {
    return currentIndex_ >= 0 && currentIndex_ < static_cast<int>(animations.size())
               ? &animations[static_cast<std::size_t>(currentIndex_)]
               : nullptr;
}

void SimpleAnimation::Play(const AnimationData& anim) {
    eng::LegacyAnimation* legacy = target.Get();
    if (legacy == nullptr) {
        return;
    }
    legacy->Play(anim.name);
    currentId_ = anim.id;
    currentIndex_ = -1;
    for (std::size_t i = 0; i < animations.size(); ++i) {
        // Matched by address, since ids may repeat. An entry from outside the list still plays but
        // leaves the index at -1, so CurrentState returns null.
        if (&animations[i] == &anim) {
            currentIndex_ = static_cast<int>(i);
        }
    }
    remaining_ = LengthOf(anim);
}

float SimpleAnimation::LengthOf(const AnimationData& anim) const {
    eng::LegacyAnimation* legacy = target.Get();
    const eng::ClipPlayback* state = legacy != nullptr ? legacy->State(anim.name) : nullptr;
    return state != nullptr ? state->Length() : 0.0f;
}

void SimpleAnimation::PlayById(int id, bool justOnce) {
    if (justOnce && currentId_ == id) {
        return;
    }
    const auto it =
        std::find_if(animations.begin(), animations.end(), [id](const AnimationData& a) { return a.id == id; });
    if (it == animations.end()) {
        return;
    }
    Play(*it);
    lastGroup_ = -1;
    groups_.clear();
}

void SimpleAnimation::RebuildPool(int group) {
    groups_.clear();
    lastGroup_ = group;
    bool dropped = false;
    for (std::size_t i = 0; i < animations.size(); ++i) {
        if (animations[i].group != group) {
            continue;
        }
        // Chances 3 and 1 give the pool 0, 0, 0, 1, so the first entry is drawn three times in
        // four. A chance of 0 or less adds nothing.
        for (int copy = 0; copy < animations[i].chance; ++copy) {
            // Later entries lose their copies first: chances 30 and 10 end up as 30 and 2.
            if (groups_.size() == kPoolCapacity) {
                dropped = true;
                break;
            }
            groups_.push_back(static_cast<int>(i));
        }
    }
    if (dropped) {
        eng::Log::Warning(Name() + ": SimpleAnimation: the chances of group " + std::to_string(group) +
                          " exceed the pool of " + std::to_string(kPoolCapacity));
    }
}

void SimpleAnimation::PlayRandom(int group, Mode mode) {
    // The pool is reused while the group stays the same, so edits to a group or chance show only
    // after a rebuild.
    if (group != lastGroup_) {
        RebuildPool(group);
    }
    if (mode == Mode::DiscardNext && remaining_ > 0) {
        return;
    }
    if (groups_.empty()) {
        return;
    }
    eng::Random& random = random_ != nullptr ? *random_ : eng::Random::Global();
    const int pick = groups_[static_cast<std::size_t>(random.Range(0, static_cast<int>(groups_.size())))];
    const AnimationData& anim = animations[static_cast<std::size_t>(pick)];
    if (anim.id != currentId_) {
        Play(anim);
        return;
    }
    remaining_ = LengthOf(anim);
}

void SimpleAnimation::Stop() {
    if (eng::LegacyAnimation* legacy = target.Get(); legacy != nullptr && legacy->IsPlaying()) {
        legacy->Rewind();
        legacy->Stop();
    }
    // Forgetting the id lets PlayById start the same entry again even with justOnce.
    currentId_ = -1;
    currentIndex_ = -1;
}

// --- SequentialAnimation ---

void SequentialAnimation::Update() {
    eng::LegacyAnimation* legacy = target.Get();
    if (legacy == nullptr || animations.empty() || legacy->IsPlaying()) {
        return;
    }
    // The list may have been shortened since the last frame: index 4 in a list of 3 becomes 1. The
    // empty check above keeps this from dividing by zero.
    next_ %= animations.size();
    legacy->CrossFade(animations[next_], kFadeSeconds);
    next_ = (next_ + 1) % animations.size();
}

// --- OldUIColorAnimation ---

void OldUIColorAnimation::Start() {
    if (randomTime && length > 0) {
        time_ = eng::Random::Global().Range(0.0f, length);
    }
    // A step of 0 seconds writes the starting colour without moving the clock.
    Step(0);
}

void OldUIColorAnimation::Update() {
    Step(eng::Time::DeltaTime());
}

void OldUIColorAnimation::Step(float seconds) {
    if (length > 0) {
        const float advance = speed * seconds;
        switch (wrapMode) {
        case WrapMode::Once:
            if (time_ < length) {
                time_ = eng::Mathf::Clamp(time_ + advance, 0.0f, length);
            }
            break;
        case WrapMode::Loop:
            time_ += advance;
            // The overshoot is dropped: with length 1, 0.95 + 0.1 restarts at 0, not at 0.05.
            if (time_ > length) {
                time_ = 0;
            }
            break;
        case WrapMode::PingPong:
            time_ = eng::Mathf::Clamp(time_ + direction_ * advance, 0.0f, length);
            // With length 1, 0.95 + 0.1 is clamped to 1 and the direction flips, so the next equal
            // step gives 0.9.
            if (time_ <= 0 || time_ >= length) {
                direction_ = time_ <= 0 ? 1.0f : -1.0f;
            }
            break;
        }
    }
    eng::Graphic* g = graphic.Get();
    if (g == nullptr) {
        return;
    }
    const eng::Color c = gradient.Evaluate(length > 0 ? time_ / length : 0.0f);
    const eng::Color current = g->Color();
    switch (copyMode) {
    case CopyMode::All:
        g->SetColor(c);
        break;
    case CopyMode::RGB:
        g->SetColor({c.r, c.g, c.b, current.a});
        break;
    case CopyMode::A:
        g->SetColor({current.r, current.g, current.b, c.a});
        break;
    }
}

} // namespace Torvik
