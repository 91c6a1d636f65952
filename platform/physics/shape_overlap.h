#pragma once
// Internal to the physics module: exact overlap tests between placed primitives (spheres, boxes,
// capsules), which the trigger and overlap queries use instead of Bullet's general contact
// generation (allocation and GJK/EPA per pair). Other shapes answer Unknown and go through Bullet.

#include <btBulletCollisionCommon.h>

namespace eng {

struct PlacedShape {
    const btCollisionShape* shape;
    btTransform pose;
};

enum class Overlap { No, Yes, Unknown };

// Touching counts as overlapping.
Overlap TestOverlap(const PlacedShape& a, const PlacedShape& b);

} // namespace eng
