#include "framework/helpers/spline.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "framework/helpers/transform_ex.h"
#include "platform/core/scene_object.h"
#include "platform/math/mathf.h"
#include "platform/math/quaternion.h"

namespace Torvik {

namespace {

// Markers of the spline being built; one list shared by every spline, so a rebuild allocates only
// when a path has more markers than any before it.
std::vector<SplinePoint*>& Scratch() {
    static std::vector<SplinePoint*> temp = [] {
        std::vector<SplinePoint*> v;
        v.reserve(16);
        return v;
    }();
    return temp;
}

void CollectMarkers(const eng::Transform& node, std::vector<SplinePoint*>& out) {
    const int count = node.ChildCount();
    for (int i = 0; i < count; ++i) {
        const eng::Transform& child = node.GetChild(i);
        if (!child.SceneObject().ActiveInHierarchy()) {
            continue;
        }
        if (SplinePoint* p = child.SceneObject().GetComponent<SplinePoint>()) {
            out.push_back(p);
        }
        CollectMarkers(child, out);
    }
}

eng::Vector3 Bezier(eng::Vector3 p0, eng::Vector3 p1, eng::Vector3 p2, eng::Vector3 p3, float t) {
    const float u = 1 - t;
    return p0 * (u * u * u) + p1 * (3 * u * u * t) + p2 * (3 * u * t * t) + p3 * (t * t * t);
}

// Turns `a` toward `b` by the share `t` of the angle between them while its length goes linearly to
// b's. Zero or parallel vectors interpolate linearly; opposite ones turn about an axis perpendicular
// to `a`.
eng::Vector3 SlerpVector(eng::Vector3 a, eng::Vector3 b, float t) {
    const float la = a.Magnitude();
    const float lb = b.Magnitude();
    if (la < 1e-6f || lb < 1e-6f) {
        return eng::Vector3::LerpUnclamped(a, b, t);
    }
    const eng::Vector3 ua = a / la;
    const eng::Vector3 ub = b / lb;
    const float cosine = eng::Mathf::Clamp(eng::Vector3::Dot(ua, ub), -1.0f, 1.0f);
    if (cosine > 0.9999f) {
        return eng::Vector3::LerpUnclamped(a, b, t);
    }
    eng::Vector3 axis = eng::Vector3::Cross(ua, ub);
    if (axis.SqrMagnitude() < 1e-10f) {
        axis = eng::Vector3::Cross(ua, std::fabs(ua.x) < 0.9f ? eng::Vector3::Right() : eng::Vector3::Up());
    }
    const float degrees = std::acos(cosine) * eng::Mathf::Rad2Deg * t;
    return (eng::Quaternion::AngleAxis(degrees, axis.Normalized()) * ua) * (la + (lb - la) * t);
}

Spline::Section::Point Interpolate(const Spline::Section::Point& a, const Spline::Section::Point& b, float s,
                                   float distance) {
    Spline::Section::Point p;
    p.distance = distance;
    p.position = eng::Vector3::LerpUnclamped(a.position, b.position, s);
    p.forward = SlerpVector(a.forward, b.forward, s);
    p.upward = SlerpVector(a.upward, b.upward, s);
    return p;
}

// "00.00": two decimals and at least two digits before the point.
std::string TwoByTwo(float value) {
    char buffer[64];
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::fixed, 2);
    std::string digits = error == std::errc() ? std::string(buffer, end) : std::string("0.00");
    if (digits.size() < 5) {
        digits.insert(0, 5 - digits.size(), '0');
    }
    return (value < 0 && digits != "00.00" ? "-" : "") + digits;
}

std::string Shortest(float value) {
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : std::string("0");
}

std::string Fixed2(float value) {
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    const std::string text = error == std::errc() ? std::string(buffer, end) : std::string("0.00");
    return text == "-0.00" ? std::string("0.00") : text;
}

} // namespace

// --- Section ---

Spline::Section::Section(float start, const SplinePoint& from, const SplinePoint& to, int parts, float power,
                         const eng::Transform& space)
    : startDistance(start), endDistance(start) {
    points.reserve(32);
    const eng::Transform& a = from.Transform();
    const eng::Transform& b = to.Transform();
    const eng::Vector3 p0 = space.InverseTransformPoint(a.Position());
    const eng::Vector3 p1 = space.InverseTransformPoint(b.Position());
    const eng::Vector3 f0 = space.InverseTransformDirection(a.Forward());
    const eng::Vector3 f1 = space.InverseTransformDirection(b.Forward());
    const eng::Vector3 u0 = space.InverseTransformDirection(a.Up());
    const eng::Vector3 u1 = space.InverseTransformDirection(b.Up());

    const float handle = eng::Vector3::Distance(p0, p1) * power;
    const float startHandle = from.autoPower ? handle : from.power;
    const float endHandle = to.autoPower ? handle : to.power;
    const eng::Vector3 c0 = p0 + f0 * startHandle;
    const eng::Vector3 c1 = p1 - f1 * endHandle;

    for (int i = 0; i <= parts; ++i) {
        // With 0 parts the single sample sits at the start.
        const float t = parts > 0 ? static_cast<float>(i) / static_cast<float>(parts) : 0.0f;
        Point p;
        p.position = Bezier(p0, c0, c1, p1, t);
        if (i == 0) {
            p.forward = f0;
        } else {
            const eng::Vector3 chord = p.position - points.back().position;
            endDistance += chord.Magnitude();
            p.forward = i == parts ? f1 : chord.Normalized();
        }
        p.upward = SlerpVector(u0, u1, t);
        p.distance = endDistance;
        points.push_back(p);
    }
}

int Spline::Section::GetPointIndex(float d) const {
    int lo = 0;
    int hi = static_cast<int>(points.size()) - 1;
    int mid = 0;
    while (lo < hi) {
        mid = (lo + hi) / 2;
        const bool atOrAfter = d >= points[static_cast<std::size_t>(mid)].distance;
        if (atOrAfter && (hi == mid || d <= points[static_cast<std::size_t>(mid) + 1].distance)) {
            return mid;
        }
        if (!atOrAfter) {
            hi = mid;
        } else if (mid + 1 >= hi) {
            return mid;
        } else {
            lo = mid + 1;
        }
    }
    return mid;
}

Spline::Section::Point Spline::Section::GetLocalPoint(float distance) const {
    if (points.size() < 2) {
        return {};
    }
    const auto i = static_cast<std::size_t>(GetPointIndex(distance));
    const Point& a = points[i];
    const Point& b = points[i + 1];
    const float span = b.distance - a.distance;
    // Coincident samples have no span: the earlier one stands for both.
    const float s = span > 0 ? eng::Mathf::Clamp01((distance - a.distance) / span) : 0.0f;
    return Interpolate(a, b, s, distance);
}

std::string Spline::Section::ToString() const {
    std::string count = std::to_string(points.size());
    if (count.size() < 2) {
        count.insert(0, 1, '0');
    }
    return TwoByTwo(startDistance) + "    " + TwoByTwo(endDistance) + "    " + count;
}

std::string Spline::Section::Point::ToString() const {
    return Shortest(distance) + "|(" + Fixed2(position.x) + ", " + Fixed2(position.y) + ", " + Fixed2(position.z) + ")";
}

// --- Spline ---

Spline::AutoSampling Spline::Auto(float distance, float facing) {
    const float raw = distance * ((distance + 30) / (distance + 0.1f) * 0.3f) * (facing * 0.75f + 1);
    // Halves go to the even neighbour (the default rounding mode), as the content was tuned with.
    return {static_cast<int>(std::nearbyint(raw)), facing * 0.5f + 0.25f};
}

void Spline::Awake() {
    Create();
}

void Spline::Create() {
    length_ = 0;
    sections.clear();
    std::vector<SplinePoint*>& markers = Scratch();
    markers.clear();
    CollectMarkers(Transform(), markers);
    if (markers.size() < 2) {
        return;
    }
    sections.reserve(32);
    for (std::size_t i = 0; i + 1 < markers.size(); ++i) {
        const SplinePoint& a = *markers[i];
        const SplinePoint& b = *markers[i + 1];
        int samples = parts;
        float factor = power;
        if (automatic) {
            const float d = eng::Vector3::Distance(a.Transform().Position(), b.Transform().Position());
            const float facing = eng::Vector3::Dot(a.Transform().Forward(), -b.Transform().Forward()) * 0.5f + 0.5f;
            const AutoSampling s = Auto(d, facing);
            samples = s.samples;
            factor = s.tangent;
        }
        if (samples < 2) {
            // Markers (nearly) in one place: the section would have no length and answer lookups at
            // its distance with the zero point, so it is left out. Left out before it is built, a path
            // of such markers only finds no sections, which allocates nothing.
            continue;
        }
        sections.emplace_back(length_, a, b, samples - 1, factor, Transform());
        length_ += sections.back().Length();
    }
    markers.clear();
}

const Spline::Section& Spline::GetSection(float d) const {
    std::size_t lo = 0;
    std::size_t hi = sections.size();
    std::size_t mid = 0;
    while (lo < hi) {
        mid = (lo + hi) / 2;
        const Section& s = sections[mid];
        if (s.startDistance <= d && d <= s.endDistance) {
            break;
        }
        if (d < s.startDistance) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    return sections[mid];
}

Spline::Section::Point Spline::GetLocalPoint(float distance) {
    if (sections.empty()) {
        Create();
        if (sections.empty()) {
            return {};
        }
    }
    return GetSection(distance).GetLocalPoint(distance);
}

Spline::Section::Point Spline::GetPoint(float distance) {
    Section::Point p = GetLocalPoint(distance - startDistance_);
    const eng::Transform& t = Transform();
    p.position = t.TransformPoint(p.position);
    p.forward = t.TransformDirection(p.forward);
    p.upward = t.TransformDirection(p.upward);
    p.distance = distance;
    return p;
}

std::vector<SplinePoint*> Spline::Points() const {
    std::vector<SplinePoint*> points;
    CollectMarkers(Transform(), points);
    return points;
}

// --- TestSpline ---

void TestSpline::Update() {
    Spline* s = spline.Get();
    if (s == nullptr) {
        return;
    }
    const Spline::Section::Point p = s->GetPoint(distance);
    eng::Transform& t = Transform();
    t.SetPosition(p.position);
    TransformEx::LookDirection(&t, p.forward, p.upward);
}

namespace helpers {

void Register(eng::ComponentRegistry& registry) {
    registry.Register<Spline>("Spline");
    registry.Register<SplinePoint>("SplinePoint");
    registry.Register<TestSpline>("TestSpline");
}

} // namespace helpers

} // namespace Torvik
