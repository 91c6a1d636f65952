#pragma once
// Small vector helpers; random ones draw from the engine's global generator.

#include "platform/math/vector.h"

namespace Torvik::MathEx {

// True when any component lies outside plus or minus the smallest positive float.
bool Any(eng::Vector2 v);
bool Any(eng::Vector3 v);

// A random point on the edge of a width x height rectangle centred at the origin: one coordinate
// (x or y, even odds) is uniform across the rectangle, the other on the positive or negative edge.
eng::Vector2 RandomOnRectEdge(float width, float height);

// Each component replaced by a uniform value between minus and plus itself.
eng::Vector2 Randomize(eng::Vector2 v);
eng::Vector3 Randomize(eng::Vector3 v);

} // namespace Torvik::MathEx
