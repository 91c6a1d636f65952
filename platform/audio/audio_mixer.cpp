#include "platform/audio/audio_mixer.h"

#include <algorithm>
#include <cmath>

#include "platform/core/world.h"
#include "platform/storage/files.h"

namespace eng {

float DecibelToLinear(float decibels) {
    if (!(decibels > kSilenceDecibels)) {
        return 0.0f;
    }
    return std::pow(10.0f, decibels / 20.0f);
}

float LinearToDecibel(float linear) {
    if (!(linear > 0.0f)) {
        return kSilenceDecibels;
    }
    return std::max(kSilenceDecibels, 20.0f * std::log10(linear));
}

const std::string& AudioMixerGroup::Name() const {
    static const std::string empty;
    return Valid() ? mixer_->GroupName(index_) : empty;
}

const std::string& AudioMixerGroup::Path() const {
    static const std::string empty;
    return Valid() ? mixer_->GroupPath(index_) : empty;
}

float AudioMixerGroup::Gain() const {
    return Valid() ? mixer_->GroupGain(index_) : 1.0f;
}

ResultOf<std::shared_ptr<AudioMixer>> AudioMixer::Create(const AudioMixerDesc& desc) {
    using R = ResultOf<std::shared_ptr<AudioMixer>>;
    std::shared_ptr<AudioMixer> mixer(new AudioMixer());
    mixer->name_ = desc.name;
    int roots = 0;
    // Parents may be declared after their children: resolve paths until nothing changes.
    std::vector<GroupType> groups(desc.groups.size());
    std::vector<bool> resolved(desc.groups.size(), false);
    for (std::size_t i = 0; i < desc.groups.size(); ++i) {
        if (desc.groups[i].name.empty() || desc.groups[i].name.find('/') != std::string::npos) {
            return R::Fail("mixer " + desc.name + ": group " + std::to_string(i) + " needs a name without '/'");
        }
        groups[i].name = desc.groups[i].name;
        groups[i].volume = desc.groups[i].volume;
        if (desc.groups[i].parent.empty()) {
            groups[i].path = groups[i].name;
            resolved[i] = true;
            ++roots;
        }
    }
    if (roots != 1) {
        return R::Fail("mixer " + desc.name + ": needs exactly one group without a parent, found " +
                       std::to_string(roots));
    }
    for (bool progress = true; progress;) {
        progress = false;
        for (std::size_t i = 0; i < groups.size(); ++i) {
            if (resolved[i]) {
                continue;
            }
            for (std::size_t p = 0; p < groups.size(); ++p) {
                if (resolved[p] && groups[p].path == desc.groups[i].parent) {
                    groups[i].parent = static_cast<int>(p);
                    groups[i].path = groups[p].path + "/" + groups[i].name;
                    resolved[i] = progress = true;
                    break;
                }
            }
        }
    }
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (!resolved[i]) {
            return R::Fail("mixer " + desc.name + ": group " + groups[i].name + " has an unknown parent " +
                           desc.groups[i].parent);
        }
        for (std::size_t j = 0; j < i; ++j) {
            if (groups[j].path == groups[i].path) {
                return R::Fail("mixer " + desc.name + ": two groups at " + groups[i].path);
            }
        }
    }
    mixer->groups_ = std::move(groups);
    for (const ExposedParameterDesc& e : desc.exposed) {
        auto it = std::find_if(mixer->groups_.begin(), mixer->groups_.end(),
                               [&](const GroupType& g) { return g.path == e.group; });
        if (it == mixer->groups_.end()) {
            return R::Fail("mixer " + desc.name + ": parameter " + e.name + " names an unknown group " + e.group);
        }
        if (mixer->FindParameter(e.name) != nullptr || it->parameter >= 0) {
            return R::Fail("mixer " + desc.name + ": parameter " + e.name + " is declared twice or shares its group");
        }
        it->parameter = static_cast<int>(mixer->parameters_.size());
        Parameter p;
        p.name = e.name;
        p.group = static_cast<int>(it - mixer->groups_.begin());
        p.from = p.to = it->volume;
        mixer->parameters_.push_back(std::move(p));
    }
    for (const SnapshotDesc& s : desc.snapshots) {
        for (const auto& [parameter, value] : s.values) {
            if (mixer->FindParameter(parameter) == nullptr) {
                return R::Fail("mixer " + desc.name + ": snapshot " + s.name + " sets an unknown parameter " +
                               parameter);
            }
        }
    }
    mixer->snapshots_ = desc.snapshots;
    if (!desc.startSnapshot.empty() && !mixer->TransitionTo(desc.startSnapshot, 0.0f)) {
        return R::Fail("mixer " + desc.name + ": unknown start snapshot " + desc.startSnapshot);
    }
    return mixer;
}

ResultOf<std::shared_ptr<AudioMixer>> AudioMixer::FromJson(std::string_view text) {
    AudioMixerDesc desc;
    if (Result r = eng::FromJson(text, desc); !r) {
        return ResultOf<std::shared_ptr<AudioMixer>>::Fail("mixer: " + r.Message());
    }
    return Create(desc);
}

ResultOf<std::shared_ptr<AudioMixer>> AudioMixer::Load(const std::string& path) {
    auto text = ReadAllText(path);
    if (!text) {
        return ResultOf<std::shared_ptr<AudioMixer>>::Fail(text.Message());
    }
    return FromJson(*text);
}

std::vector<AudioMixerGroup> AudioMixer::FindMatchingGroups(std::string_view subPath) {
    std::vector<AudioMixerGroup> out;
    for (std::size_t i = 0; i < groups_.size(); ++i) {
        const std::string& path = groups_[i].path;
        const bool match =
            path == subPath || (path.size() > subPath.size() && !subPath.empty() &&
                                path.compare(path.size() - subPath.size(), subPath.size(), subPath) == 0 &&
                                path[path.size() - subPath.size() - 1] == '/');
        if (match) {
            out.emplace_back(shared_from_this(), static_cast<int>(i));
        }
    }
    return out;
}

const AudioMixer::Parameter* AudioMixer::FindParameter(std::string_view name) const {
    for (const Parameter& p : parameters_) {
        if (p.name == name) {
            return &p;
        }
    }
    return nullptr;
}

AudioMixer::Parameter* AudioMixer::FindParameter(std::string_view name) {
    return const_cast<Parameter*>(static_cast<const AudioMixer*>(this)->FindParameter(name));
}

double AudioMixer::Now() const {
    if (clock_) {
        return clock_();
    }
    return World::HasCurrent() ? World::Current().Time().unscaledTime : 0.0;
}

float AudioMixer::Blend() const {
    if (blendSeconds_ <= 0.0f) {
        return 1.0f;
    }
    const double t = (Now() - blendStart_) / blendSeconds_;
    return static_cast<float>(std::clamp(t, 0.0, 1.0));
}

float AudioMixer::SnapshotValue(const Parameter& p) const {
    const float t = Blend();
    return p.from + (p.to - p.from) * t;
}

bool AudioMixer::SetFloat(std::string_view parameter, float decibels) {
    Parameter* p = FindParameter(parameter);
    if (p == nullptr || !std::isfinite(decibels)) {
        return false;
    }
    p->override = decibels;
    return true;
}

bool AudioMixer::GetFloat(std::string_view parameter, float& decibels) const {
    const Parameter* p = FindParameter(parameter);
    if (p == nullptr) {
        return false;
    }
    decibels = p->override ? *p->override : SnapshotValue(*p);
    return true;
}

bool AudioMixer::ClearFloat(std::string_view parameter) {
    Parameter* p = FindParameter(parameter);
    if (p == nullptr) {
        return false;
    }
    p->override.reset();
    return true;
}

bool AudioMixer::HasSnapshot(std::string_view snapshot) const {
    return std::any_of(snapshots_.begin(), snapshots_.end(), [&](const SnapshotDesc& s) { return s.name == snapshot; });
}

AudioMixerSnapshot AudioMixer::FindSnapshot(std::string_view snapshot) {
    if (!HasSnapshot(snapshot)) {
        return {};
    }
    return AudioMixerSnapshot(shared_from_this(), std::string(snapshot));
}

bool AudioMixerSnapshot::TransitionTo(float seconds) const {
    return mixer_ != nullptr && mixer_->TransitionTo(name_, seconds);
}

bool AudioMixer::TransitionTo(std::string_view snapshot, float seconds) {
    auto it =
        std::find_if(snapshots_.begin(), snapshots_.end(), [&](const SnapshotDesc& s) { return s.name == snapshot; });
    if (it == snapshots_.end()) {
        return false;
    }
    for (Parameter& p : parameters_) {
        const float current = SnapshotValue(p);
        auto v = it->values.find(p.name);
        p.from = current;
        p.to = v != it->values.end() ? v->second : groups_[p.group].volume;
    }
    blendStart_ = Now();
    blendSeconds_ = std::isfinite(seconds) ? std::max(seconds, 0.0f) : 0.0f;
    return true;
}

float AudioMixer::GroupVolume(int index) const {
    const GroupType& g = groups_[index];
    if (g.parameter < 0) {
        return g.volume;
    }
    const Parameter& p = parameters_[g.parameter];
    return p.override ? *p.override : SnapshotValue(p);
}

float AudioMixer::GroupGain(int index) const {
    float gain = 1.0f;
    for (int i = index; i >= 0; i = groups_[i].parent) {
        gain *= DecibelToLinear(GroupVolume(i));
    }
    return gain;
}

} // namespace eng
