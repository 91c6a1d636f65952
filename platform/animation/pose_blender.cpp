#include "platform/animation/pose_blender.h"

#include <algorithm>

#include "platform/base/log.h"

namespace eng {

namespace {

constexpr unsigned kPositionBit = 0;
constexpr unsigned kEulerBit = 3;
constexpr unsigned kRotationBit = 6;
constexpr unsigned kScaleBit = 10;
constexpr unsigned kActiveBit = 13;

unsigned Bit(AnimatedPropertyKind kind, int component) {
    switch (kind) {
    case AnimatedPropertyKind::Position:
        return 1u << (kPositionBit + component);
    case AnimatedPropertyKind::EulerAngles:
        return 1u << (kEulerBit + component);
    case AnimatedPropertyKind::Rotation:
        return 1u << (kRotationBit + component);
    case AnimatedPropertyKind::Scale:
        return 1u << (kScaleBit + component);
    case AnimatedPropertyKind::Active:
        return 1u << kActiveBit;
    case AnimatedPropertyKind::Custom:
        break;
    }
    return 0;
}

constexpr unsigned kPositionMask = 7u << kPositionBit;
constexpr unsigned kEulerMask = 7u << kEulerBit;
constexpr unsigned kRotationMask = 15u << kRotationBit;
constexpr unsigned kScaleMask = 7u << kScaleBit;

} // namespace

void PoseBlender::SetRoot(SceneObject* root) {
    if (root_.Get() != root) {
        Clear();
        root_ = root;
    }
}

void PoseBlender::Clear() {
    targets_.clear();
    channels_.clear();
    bindings_.clear();
}

int PoseBlender::FindTarget(SceneObject& object) {
    for (std::size_t i = 0; i < targets_.size(); ++i) {
        if (targets_[i].object.Get() == &object) {
            return static_cast<int>(i);
        }
    }
    Target t;
    t.object = &object;
    t.restEuler = object.Transform().LocalEulerAngles();
    t.restRotation = object.Transform().LocalRotation();
    targets_.push_back(t);
    return static_cast<int>(targets_.size()) - 1;
}

int PoseBlender::FindChannel(int target, const AnimatedPropertyId& property, const AnimatedProperty* custom) {
    for (std::size_t i = 0; i < channels_.size(); ++i) {
        const Channel& c = channels_[i];
        if (c.target == target && c.kind == property.kind && c.component == property.component && c.custom == custom) {
            return static_cast<int>(i);
        }
    }
    Target& t = targets_[target];
    SceneObject& object = *t.object.Get();
    const Transform& tr = object.Transform();
    Channel c;
    c.target = target;
    c.kind = property.kind;
    c.component = property.component;
    c.custom = custom;
    switch (property.kind) {
    case AnimatedPropertyKind::Position:
        c.rest = tr.LocalPosition()[property.component];
        break;
    case AnimatedPropertyKind::EulerAngles:
        c.rest = t.restEuler[property.component];
        break;
    case AnimatedPropertyKind::Rotation: {
        const Quaternion q = t.restRotation;
        const float comps[4] = {q.x, q.y, q.z, q.w};
        c.rest = comps[property.component];
        break;
    }
    case AnimatedPropertyKind::Scale:
        c.rest = tr.LocalScale()[property.component];
        break;
    case AnimatedPropertyKind::Active:
        c.rest = object.ActiveSelf() ? 1.0f : 0.0f;
        break;
    case AnimatedPropertyKind::Custom:
        if (!custom->get(object, c.rest)) {
            return -1;
        }
        break;
    }
    channels_.push_back(c);
    return static_cast<int>(channels_.size()) - 1;
}

const PoseBlender::Binding& PoseBlender::Bind(const AnimationClipPtr& clip) {
    for (const Binding& b : bindings_) {
        if (b.clip == clip) {
            return b;
        }
    }
    Binding b;
    b.clip = clip;
    SceneObject* root = root_.Get();
    for (const AnimationClip::Curve& curve : clip->Curves()) {
        int channel = -1;
        Transform* node = nullptr;
        if (root != nullptr) {
            node = curve.path.empty() ? &root->Transform() : root->Transform().Find(curve.path);
        }
        const AnimatedProperty* custom = nullptr;
        if (curve.property.kind == AnimatedPropertyKind::Custom) {
            custom = AnimatedProperties::Find(curve.property.custom);
            if (custom == nullptr && root != nullptr) {
                Log::Warning("Animation: clip " + clip->Name() + " on '" + root->Name() +
                             "' animates unknown property " + curve.property.custom);
            }
        }
        if (node != nullptr && (curve.property.kind != AnimatedPropertyKind::Custom || custom != nullptr)) {
            channel = FindChannel(FindTarget(node->SceneObject()), curve.property, custom);
        } else if (node == nullptr && root != nullptr) {
            Log::Warning("Animation: clip " + clip->Name() + " on '" + root->Name() + "' finds no node at '" +
                         curve.path + "'");
        }
        b.channels.push_back(channel);
    }
    bindings_.push_back(std::move(b));
    return bindings_.back();
}

void PoseBlender::Begin() {
    for (Channel& c : channels_) {
        c.sum = 0;
        c.weight = 0;
    }
}

void PoseBlender::Add(const AnimationClipPtr& clip, float time, float weight) {
    if (!clip || !(weight > 0.0f)) {
        return;
    }
    const Binding& b = Bind(clip);
    const auto& curves = clip->Curves();
    for (std::size_t i = 0; i < curves.size(); ++i) {
        if (b.channels[i] < 0) {
            continue;
        }
        Channel& c = channels_[b.channels[i]];
        c.sum += weight * curves[i].curve.Evaluate(time);
        c.weight += weight;
    }
}

void PoseBlender::Apply() {
    for (Target& t : targets_) {
        t.touched = 0;
    }
    for (const Channel& c : channels_) {
        if (!(c.weight > 0.0f)) {
            continue;
        }
        const float value = c.weight >= 1.0f ? c.sum / c.weight : c.sum + (1.0f - c.weight) * c.rest;
        Target& t = targets_[c.target];
        switch (c.kind) {
        case AnimatedPropertyKind::Position:
            t.position[c.component] = value;
            break;
        case AnimatedPropertyKind::EulerAngles:
            t.euler[c.component] = value;
            break;
        case AnimatedPropertyKind::Rotation:
            t.rotation[c.component] = value;
            break;
        case AnimatedPropertyKind::Scale:
            t.scale[c.component] = value;
            break;
        case AnimatedPropertyKind::Active:
            t.active = value;
            break;
        case AnimatedPropertyKind::Custom:
            if (SceneObject* o = t.object.Get()) {
                c.custom->set(*o, value);
            }
            continue;
        }
        t.touched |= Bit(c.kind, c.component);
    }
    for (Target& t : targets_) {
        SceneObject* o = t.object.Get();
        if (o == nullptr || t.touched == 0) {
            continue;
        }
        Transform& tr = o->Transform();
        if (t.touched & kPositionMask) {
            Vector3 p = tr.LocalPosition();
            for (int i = 0; i < 3; ++i) {
                if (t.touched & (1u << (kPositionBit + i))) {
                    p[i] = t.position[i];
                }
            }
            tr.SetLocalPosition(p);
        }
        if (t.touched & kRotationMask) {
            const Quaternion rest = t.restRotation;
            float q[4] = {rest.x, rest.y, rest.z, rest.w};
            for (int i = 0; i < 4; ++i) {
                if (t.touched & (1u << (kRotationBit + i))) {
                    q[i] = t.rotation[i];
                }
            }
            tr.SetLocalRotation(Quaternion{q[0], q[1], q[2], q[3]}.Normalized());
        } else if (t.touched & kEulerMask) {
            Vector3 e = t.restEuler;
            for (int i = 0; i < 3; ++i) {
                if (t.touched & (1u << (kEulerBit + i))) {
                    e[i] = t.euler[i];
                }
            }
            tr.SetLocalRotation(Quaternion::Euler(e));
        }
        if (t.touched & kScaleMask) {
            Vector3 s = tr.LocalScale();
            for (int i = 0; i < 3; ++i) {
                if (t.touched & (1u << (kScaleBit + i))) {
                    s[i] = t.scale[i];
                }
            }
            tr.SetLocalScale(s);
        }
        if ((t.touched & (1u << kActiveBit)) && o->ActiveSelf() != (t.active > 0.5f)) {
            o->SetActive(t.active > 0.5f);
        }
    }
}

} // namespace eng
