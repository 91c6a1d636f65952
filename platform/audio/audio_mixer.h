#pragma once
// The mixer asset: a tree of groups, volume parameters in decibels exposed by name, and snapshots
// that hold a value for each parameter.
//
// JSON (every member optional except the groups):
//   {"name": "AudioMixer",
//    "groups": [{"name": "Master"}, {"name": "Music", "parent": "Master", "volume": -3}],
//    "exposed": [{"name": "MusicVolume", "group": "Master/Music"}],
//    "snapshots": [{"name": "Default", "values": {"MusicVolume": -3}}, {"name": "Paused", "values": {"MusicVolume":
//    -20}}], "startSnapshot": "Default"}
// A group's path is its parent's path, '/', its name ("Master/Music"); exactly one group has no
// parent. Volumes are decibels; -80 dB and below is silence.
//
// Effective value of a parameter: the value set with SetFloat when there is one (it stays in force
// until ClearFloat, and snapshots do not move it), else the snapshot blend. TransitionTo blends every
// parameter linearly in decibels from its value at the call to the snapshot's value over the given
// seconds of unscaled time; a parameter the snapshot does not list goes to its authored volume.
// Values are computed when read, so no per-frame update is needed. Main thread only.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.h"
#include "platform/data/fields.h"

namespace eng {

// Decibels to an amplitude factor: 0 dB is 1, -6 dB about 0.5, -80 dB and below exactly 0.
float DecibelToLinear(float decibels);
// The inverse, -80 for 0 and below.
float LinearToDecibel(float linear);
inline constexpr float kSilenceDecibels = -80.0f;

struct MixerGroupDesc {
    std::string name;
    std::string parent; // path of the parent group; empty for the root
    float volume = 0;   // dB
    ENG_FIELDS(name, parent, volume)
};

struct ExposedParameterDesc {
    std::string name;
    std::string group; // path of the group whose volume it drives
    ENG_FIELDS(name, group)
};

struct SnapshotDesc {
    std::string name;
    std::map<std::string, float> values; // parameter name -> dB
    ENG_FIELDS(name, values)
};

struct AudioMixerDesc {
    std::string name = "AudioMixer";
    std::vector<MixerGroupDesc> groups;
    std::vector<ExposedParameterDesc> exposed;
    std::vector<SnapshotDesc> snapshots;
    std::string startSnapshot;
    ENG_FIELDS(name, groups, exposed, snapshots, startSnapshot)
};

class AudioMixer;

// A handle on one group of a mixer; keeps the mixer alive. Empty when default-constructed.
class AudioMixerGroup {
public:
    AudioMixerGroup() = default;
    AudioMixerGroup(std::shared_ptr<AudioMixer> mixer, int index) : mixer_(std::move(mixer)), index_(index) {}

    bool Valid() const { return mixer_ != nullptr && index_ >= 0; }
    explicit operator bool() const { return Valid(); }
    const std::string& Name() const;
    const std::string& Path() const;
    AudioMixer* Mixer() const { return mixer_.get(); }
    int Index() const { return index_; }
    // Amplitude factor of this group and all its parents.
    float Gain() const;
    friend bool operator==(const AudioMixerGroup& a, const AudioMixerGroup& b) {
        return a.mixer_ == b.mixer_ && a.index_ == b.index_;
    }

private:
    std::shared_ptr<AudioMixer> mixer_;
    int index_ = -1;
};

// A named snapshot of a mixer, as a field or an event argument holds it. Its text form is its name,
// so code that passes a snapshot on as text (to look it up again by name) reaches the same one.
class AudioMixerSnapshot {
public:
    AudioMixerSnapshot() = default;
    AudioMixerSnapshot(std::shared_ptr<AudioMixer> mixer, std::string name)
        : mixer_(std::move(mixer)), name_(std::move(name)) {}
    bool Valid() const { return mixer_ != nullptr; }
    explicit operator bool() const { return Valid(); }
    AudioMixer* Mixer() const { return mixer_.get(); }
    const std::string& Name() const { return name_; }
    const std::string& ToString() const { return name_; }
    // Blends the mixer to this snapshot (see AudioMixer::TransitionTo); false when empty.
    bool TransitionTo(float seconds) const;

private:
    std::shared_ptr<AudioMixer> mixer_;
    std::string name_;
};

class AudioMixer : public std::enable_shared_from_this<AudioMixer> {
public:
    // Validates the tree (one root, known parents, unique paths, parameters on known groups).
    static ResultOf<std::shared_ptr<AudioMixer>> Create(const AudioMixerDesc& desc);
    static ResultOf<std::shared_ptr<AudioMixer>> FromJson(std::string_view text);
    static ResultOf<std::shared_ptr<AudioMixer>> Load(const std::string& path);

    const std::string& Name() const { return name_; }
    int GroupCount() const { return static_cast<int>(groups_.size()); }
    AudioMixerGroup Group(int index) { return AudioMixerGroup(shared_from_this(), index); }
    // Groups whose path is `subPath` or ends with "/" + `subPath`, in declaration order ("Music"
    // finds "Master/Music"; "Master" finds only the root).
    std::vector<AudioMixerGroup> FindMatchingGroups(std::string_view subPath);

    // False (and `value` untouched) for an unknown name.
    bool SetFloat(std::string_view parameter, float decibels);
    bool GetFloat(std::string_view parameter, float& decibels) const;
    // Hands the parameter back to the snapshots.
    bool ClearFloat(std::string_view parameter);

    // True when a snapshot of that name exists.
    bool HasSnapshot(std::string_view snapshot) const;
    // Empty when there is none of that name.
    AudioMixerSnapshot FindSnapshot(std::string_view snapshot);
    // Blends to the snapshot over `seconds` of unscaled time (0 or less: at once). False when unknown.
    bool TransitionTo(std::string_view snapshot, float seconds);

    // Volume in dB of the group alone and its amplitude factor including every parent.
    float GroupVolume(int index) const;
    float GroupGain(int index) const;
    const std::string& GroupName(int index) const { return groups_[index].name; }
    const std::string& GroupPath(int index) const { return groups_[index].path; }

    // The clock transitions read; defaults to the current world's unscaled time (0 with no world).
    void SetClock(std::function<double()> clock) { clock_ = std::move(clock); }

private:
    AudioMixer() = default;
    struct GroupType {
        std::string name;
        std::string path;
        int parent = -1;
        float volume = 0; // authored dB, used when no parameter drives the group
        int parameter = -1;
    };
    struct Parameter {
        std::string name;
        int group = -1;
        float from = 0; // snapshot blend start
        float to = 0;   // snapshot blend target
        std::optional<float> override;
    };
    const Parameter* FindParameter(std::string_view name) const;
    Parameter* FindParameter(std::string_view name);
    float SnapshotValue(const Parameter& p) const;
    float Blend() const;
    double Now() const;

    std::string name_;
    std::vector<GroupType> groups_;
    std::vector<Parameter> parameters_;
    std::vector<SnapshotDesc> snapshots_;
    double blendStart_ = 0;
    float blendSeconds_ = 0;
    std::function<double()> clock_;
};

} // namespace eng
