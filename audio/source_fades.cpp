#include "audio/source_fades.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/core/scene_object.h"
#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/math/mathf.h"

namespace Torvik::audio {

namespace {

eng::Routine Fade(eng::Ref<eng::AudioSource> source, FadeTarget target, float seconds, FadeReached reached) {
    while (true) {
        co_await eng::EndOfFrame{};
        eng::AudioSource* s = source.Get();
        if (s == nullptr || !s->Alive()) {
            co_return;
        }
        // A source's volume is never negative or NaN, so a goal outside that could never be reached.
        const float wanted = target();
        const float goal = std::isfinite(wanted) ? std::max(wanted, 0.0f) : 0.0f;
        const float next =
            seconds > 0 ? eng::Mathf::MoveTowards(s->Volume(), goal, eng::Time::DeltaTime() / seconds) : goal;
        s->SetVolume(next);
        if (next == goal) {
            if (reached) {
                reached(*s);
            }
            co_return;
        }
    }
}

} // namespace

void SourceFades::FadeTo(const eng::Ref<eng::AudioSource>& source, FadeTarget target, float seconds,
                         FadeReached reached) {
    if (!source.Alive()) {
        return;
    }
    Cancel(source);
    const eng::RoutineHandle routine =
        owner_.StartRoutine(Fade(source, std::move(target), Seconds(seconds), std::move(reached)));
    if (routine) {
        entries_.push_back({source, routine});
    }
}

void SourceFades::Cancel(const eng::Ref<eng::AudioSource>& source) {
    Prune();
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->source == source) {
            owner_.StopRoutine(it->routine);
            entries_.erase(it);
            return;
        }
    }
}

bool SourceFades::IsFading(const eng::Ref<eng::AudioSource>& source) const {
    const eng::Scheduler& scheduler = owner_.SceneObject().World().Scheduler();
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const Entry& e) { return e.source == source && scheduler.IsRunning(e.routine); });
}

FadeTarget SourceFades::Constant(float volume) {
    return [volume] { return volume; };
}

float SourceFades::Seconds(float seconds) {
    return seconds > 0 ? seconds : 0.0f; // NaN compares false
}

void SourceFades::Prune() {
    const eng::Scheduler& scheduler = owner_.SceneObject().World().Scheduler();
    std::erase_if(entries_, [&](const Entry& e) { return !e.source || !scheduler.IsRunning(e.routine); });
}

eng::AudioSource* AddMusicSource(eng::SceneObject& object, const MusicSourceSettings& settings) {
    auto* source = object.AddComponent<eng::AudioSource>();
    source->SetIgnoreListenerVolume(true);
    source->SetOutputAudioMixerGroup(settings.group);
    source->SetSpatialBlend(settings.spatialBlend);
    source->SetRolloffMode(eng::AudioRolloff::Linear);
    source->SetClip(settings.clip);
    source->SetLoop(settings.loop);
    source->SetPitch(settings.pitch);
    source->SetVolume(0);
    source->Play();
    return source;
}

} // namespace Torvik::audio
