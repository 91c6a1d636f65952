#pragma once
// Paths through control points: a Spline on an object, its SplinePoints on objects below it, in
// hierarchy order. Enemies patrol them, the boss walks to its stations along them, and the path mover
// widget follows them.
//
// Each pair of neighbouring markers spans one Section: a cubic Bezier curve leaving the first marker
// along its forward axis and reaching the second along its forward axis, sampled once into a table of
// points by distance. Lookups then cost two binary searches and three interpolations and allocate
// nothing. The table is built on the spline's first activation and again when a lookup finds it
// empty; after markers move, call Create() again.
//
// Distances run along the chords of the samples, in the units of the spline object's local space. A spline with fewer
// than 2 active markers, or a section with fewer than 2 samples, answers every lookup with the all-zero point. Main
// thread only.

#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/data/fields.h"
#include "platform/math/vector.h"
#include "platform/resources/component_registry.h"

namespace eng {
class Transform;
} // namespace eng

namespace Torvik {

class SplinePoint : public eng::Behaviour {
public:
    bool autoPower = true; // the handle length follows the neighbours' distance
    float power = 1;       // handle length in world units when autoPower is off
    ENG_FIELDS(autoPower, power)
};

class Spline : public eng::Behaviour {
public:
    // The curve between two neighbouring markers, in the spline's local space.
    class Section {
    public:
        struct Point {
            float distance = 0; // from the start of the spline
            eng::Vector3 position;
            eng::Vector3 forward; // unit direction of travel
            eng::Vector3 upward;
            // "<distance>|(<x>, <y>, <z>)", the distance in its shortest exact form, the position with
            // two decimals.
            std::string ToString() const;
        };

        std::vector<Point> points; // sorted by distance
        float startDistance = 0;
        float endDistance = 0;

        // Samples the curve from `start` to `end` at parts + 1 points (none below 0 parts), starting at
        // `startDistance`. `space` is the spline's object: positions and axes are taken into its local
        // space. `power` scales the markers' distance into the handle length of a marker with autoPower.
        Section(float startDistance, const SplinePoint& start, const SplinePoint& end, int parts, float power,
                const eng::Transform& space);

        float Length() const { return endDistance - startDistance; }
        // The point at `distance` (clamped to the section), interpolated between its two samples; the
        // all-zero point with fewer than 2 samples.
        Point GetLocalPoint(float distance) const;
        // The index i of the sample pair [i, i + 1] holding `distance`; never the last index when there
        // are 2 samples or more. Before the first sample: 0; past the last: the last pair.
        int GetPointIndex(float distance) const;
        // "<startDistance>    <endDistance>    <sample count>" as "00.00", "00.00" and "00".
        std::string ToString() const;
    };

    // Samples and handle factor of one section of an automatic spline, from the distance between its
    // markers and `facing`: 0 when they face the same way, 1 when the curve turns back.
    struct AutoSampling {
        int samples = 0;
        float tangent = 0;
    };
    static AutoSampling Auto(float distance, float facing);

    bool automatic = true; // samples and handles follow each section's geometry (JSON "auto")
    int parts = 10;        // samples per section when not automatic
    float power = 0.5f;    // handle factor when not automatic
    std::vector<Section> sections;

    // Subtracted from every distance looked up.
    float StartDistance() const { return startDistance_; }
    void SetStartDistance(float distance) { startDistance_ = distance; }
    // Set by Create.
    float Length() const { return length_; }

    // Rebuilds the sections and the length from the active markers.
    void Create();
    // The point at `distance` in world space, its `distance` as given.
    Section::Point GetPoint(float distance);
    // The point at `distance` - StartDistance() in the spline's local space.
    Section::Point GetLocalPoint(float distance);
    // The section whose range holds `distance` (a local distance): the first one before the start,
    // the last one past the end. There must be at least one section.
    const Section& GetSection(float distance) const;

    // The active SplinePoints below this object (its own object excluded), depth-first in child order.
    std::vector<SplinePoint*> Points() const;

    void Awake() override;

    template <class V>
    void VisitFields(V& v) {
        v("auto", automatic);
        v("parts", parts);
        v("power", power);
    }
    template <class V>
    void VisitFields(V& v) const {
        v("auto", automatic);
        v("parts", parts);
        v("power", power);
    }

private:
    float startDistance_ = 0;
    float length_ = 0;
};

// A debug marker: each frame its object sits at `distance` along `spline`, facing along the curve.
class TestSpline : public eng::Behaviour {
public:
    eng::Ref<Spline> spline;
    float distance = 0;
    ENG_FIELDS(spline, distance)

    void Update() override;
};

namespace helpers {

// "Spline", "SplinePoint" and "TestSpline", with their fields.
void Register(eng::ComponentRegistry& registry);

} // namespace helpers

} // namespace Torvik
