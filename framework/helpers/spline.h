#pragma once
// Paths through control points: a Spline on an object, its SplinePoints on objects below it, in
// hierarchy order. Enemies patrol them and the boss walks to its stations along them.
// Sampling the curve by distance comes with the enemies' movement; here are its data and its points.

#include <vector>

#include "platform/core/component.h"
#include "platform/data/fields.h"
#include "platform/resources/component_registry.h"

namespace Torvik {

class SplinePoint : public eng::Behaviour {
public:
    bool autoPower = true; // the handle length follows the neighbours' distance
    float power = 1;       // handle length as a share of the distance to the neighbours
    ENG_FIELDS(autoPower, power)
};

class Spline : public eng::Behaviour {
public:
    bool automatic = true; // handles follow the points (JSON "auto")
    int parts = 10;        // samples per section between two points
    float power = 0.5f;    // default handle length as a share of the distance to the neighbours

    // The active SplinePoints below this object (its own object excluded), depth-first in child order.
    std::vector<SplinePoint*> Points() const;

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
};

namespace helpers {

// "Spline" and "SplinePoint", with their fields.
void Register(eng::ComponentRegistry& registry);

} // namespace helpers

} // namespace Torvik
