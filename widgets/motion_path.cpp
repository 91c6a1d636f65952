#include "widgets/motion_path.h"

#include <algorithm>

#include "platform/core/time.h"
#include "platform/math/mathf.h"
#include "platform/math/quaternion.h"

namespace Torvik {

namespace {

eng::Vector3 Bezier(eng::Vector3 a, eng::Vector3 b, eng::Vector3 c, eng::Vector3 d, float t) {
    const float u = 1 - t;
    return a * (u * u * u) + b * (3 * u * u * t) + c * (3 * u * t * t) + d * (t * t * t);
}

} // namespace

void PathSampler::Update(const Spline& spline) {
    std::vector<eng::Vector3> points;
    std::vector<eng::Vector3> ups;
    std::vector<float> powers;
    for (const SplinePoint* p : spline.Points()) {
        points.push_back(p->Transform().Position());
        ups.push_back(p->Transform().Up());
        powers.push_back(spline.automatic || p->autoPower ? spline.power : p->power);
    }
    std::vector<eng::Vector3> key = points;
    key.insert(key.end(), ups.begin(), ups.end());
    for (float w : powers) {
        key.push_back({w, static_cast<float>(spline.parts), 0});
    }
    if (key == key_ && !lengths_.empty()) {
        return;
    }
    key_ = std::move(key);
    Build(points, ups, powers, spline.parts);
}

void PathSampler::Build(const std::vector<eng::Vector3>& points, const std::vector<eng::Vector3>& ups,
                        const std::vector<float>& powers, int parts) {
    samples_.clear();
    ups_.clear();
    lengths_.clear();
    if (points.empty()) {
        return;
    }
    parts = std::max(parts, 1);
    const std::size_t n = points.size();
    auto tangent = [&](std::size_t i) {
        const eng::Vector3 prev = points[i == 0 ? 0 : i - 1];
        const eng::Vector3 next = points[std::min(i + 1, n - 1)];
        return (next - prev).Normalized();
    };
    samples_.push_back(points[0]);
    ups_.push_back(ups[0]);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const float span = eng::Vector3::Distance(points[i], points[i + 1]);
        const eng::Vector3 h0 = points[i] + tangent(i) * (span * powers[i]);
        const eng::Vector3 h1 = points[i + 1] - tangent(i + 1) * (span * powers[i + 1]);
        for (int k = 1; k <= parts; ++k) {
            const float t = static_cast<float>(k) / static_cast<float>(parts);
            samples_.push_back(Bezier(points[i], h0, h1, points[i + 1], t));
            ups_.push_back(eng::Vector3::Lerp(ups[i], ups[i + 1], t).Normalized());
        }
    }
    lengths_.push_back(0);
    for (std::size_t i = 1; i < samples_.size(); ++i) {
        lengths_.push_back(lengths_.back() + eng::Vector3::Distance(samples_[i - 1], samples_[i]));
    }
}

PathSampler::Point PathSampler::At(float distance) const {
    if (samples_.empty()) {
        return {eng::Vector3::Zero(), eng::Vector3::Zero(), eng::Vector3::Up()};
    }
    if (samples_.size() == 1) {
        return {samples_[0], eng::Vector3::Zero(), ups_[0]};
    }
    distance = eng::Mathf::Clamp(distance, 0.0f, Length());
    // The segment [i - 1, i] holding the distance; zero-length segments are stepped over.
    std::size_t i =
        static_cast<std::size_t>(std::lower_bound(lengths_.begin() + 1, lengths_.end(), distance) - lengths_.begin());
    i = std::min(i, samples_.size() - 1);
    const float segment = lengths_[i] - lengths_[i - 1];
    const float t = segment > 0 ? (distance - lengths_[i - 1]) / segment : 0.0f;
    Point out;
    out.position = eng::Vector3::Lerp(samples_[i - 1], samples_[i], t);
    out.forward = (samples_[i] - samples_[i - 1]).Normalized();
    out.up = eng::Vector3::Lerp(ups_[i - 1], ups_[i], t).Normalized();
    return out;
}

void AutoMoveOnPath::Awake() {
    if (!target) {
        target = &SceneObject();
    }
    JoinRegistry(this);
}

void AutoMoveOnPath::Start() {
    if (autoStart) {
        Play(false);
    } else if (!playing_) {
        SetEnabled(false);
    }
}

void AutoMoveOnPath::OnDestroy() {
    LeaveRegistry(this);
}

void AutoMoveOnPath::Play(bool reset) {
    eng::SceneObject* t = target.Get();
    if (t == nullptr) {
        return;
    }
    if (!playing_) {
        initialPosition = t->Transform().LocalPosition();
        distance_ = 0;
        playing_ = true;
    } else if (reset) {
        distance_ = 0;
    }
    SetEnabled(true);
}

void AutoMoveOnPath::Stop() {
    eng::SceneObject* t = target.Get();
    if (!playing_ || t == nullptr) {
        return;
    }
    playing_ = false;
    SetEnabled(false);
    distance_ = 0;
    t->Transform().SetLocalPosition(initialPosition);
}

void AutoMoveOnPath::Update() {
    eng::SceneObject* t = target.Get();
    const Spline* spline = path.Get();
    if (!playing_ || t == nullptr || spline == nullptr) {
        return;
    }
    sampler_.Update(*spline);
    distance_ += eng::Time::DeltaTime() * speed;
    if (distance_ > sampler_.Length()) {
        distance_ = 0;
    }
    const PathSampler::Point p = sampler_.At(distance_);
    t->Transform().SetPosition(p.position);
    if (lookAtPathDirection && p.forward.SqrMagnitude() > 0) {
        t->Transform().SetRotation(eng::Quaternion::LookRotation(p.forward, p.up));
    }
}

void AutoMoveOnPathBroadcaster::PlayAll(bool reset) {
    AutoMoveOnPath::ForEachTagged(targetTag, [reset](AutoMoveOnPath& m) { m.Play(reset); });
}

void AutoMoveOnPathBroadcaster::StopAll() {
    AutoMoveOnPath::ForEachTagged(targetTag, [](AutoMoveOnPath& m) { m.Stop(); });
}

void RegisterPathMotion(eng::ComponentRegistry& registry) {
    registry.Register<AutoMoveOnPath>("AutoMoveOnPath");
    registry.Register<AutoMoveOnPathBroadcaster>("AutoMoveOnPathBroadcaster");
}

} // namespace Torvik
