#include "framework/helpers/math_ex.h"

#include <cmath>
#include <limits>

#include "platform/math/random.h"

namespace Torvik::MathEx {

namespace {
bool Outside(float c) {
    return std::fabs(c) > std::numeric_limits<float>::denorm_min();
}
float Spread(float c) {
    return eng::Random::Global().Range(-c, c);
}
} // namespace

bool Any(eng::Vector2 v) {
    return Outside(v.x) || Outside(v.y);
}
bool Any(eng::Vector3 v) {
    return Outside(v.x) || Outside(v.y) || Outside(v.z);
}

eng::Vector2 RandomOnRectEdge(float width, float height) {
    eng::Random& random = eng::Random::Global();
    const float halfWidth = width * 0.5f;
    const float halfHeight = height * 0.5f;
    if (random.Chance(0.5f)) {
        const float x = random.Range(-halfWidth, halfWidth);
        return {x, random.Chance(0.5f) ? halfHeight : -halfHeight};
    }
    const float y = random.Range(-halfHeight, halfHeight);
    return {random.Chance(0.5f) ? halfWidth : -halfWidth, y};
}

eng::Vector2 Randomize(eng::Vector2 v) {
    const float x = Spread(v.x);
    const float y = Spread(v.y);
    return {x, y};
}
eng::Vector3 Randomize(eng::Vector3 v) {
    const float x = Spread(v.x);
    const float y = Spread(v.y);
    const float z = Spread(v.z);
    return {x, y, z};
}

} // namespace Torvik::MathEx
