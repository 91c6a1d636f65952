#include "framework/helpers/extension_methods.h"

#include <algorithm>

#include "platform/core/static_reset.h"
#include "platform/math/mathf.h"

namespace Torvik::ExtensionMethods {

namespace {
constexpr std::uint64_t kDefaultShuffleSeed = 0x5EED;

float Blend(float a, float b, float t) {
    return eng::Mathf::Lerp(a, b, t);
}
} // namespace

eng::Random& ShuffleRandom() {
    static eng::Random random = [] {
        eng::RegisterStaticReset([] { ShuffleRandom().Seed(kDefaultShuffleSeed); });
        return eng::Random(kDefaultShuffleSeed);
    }();
    return random;
}

void SeedShuffle(std::uint64_t seed) {
    ShuffleRandom().Seed(seed);
}

eng::Vector2 Lerp(eng::Vector2, eng::Vector2 start, eng::Vector2 end, eng::Vector2 t) {
    return {Blend(start.x, end.x, t.x), Blend(start.y, end.y, t.y)};
}
eng::Vector3 Lerp(eng::Vector3, eng::Vector3 start, eng::Vector3 end, eng::Vector3 t) {
    return {Blend(start.x, end.x, t.x), Blend(start.y, end.y, t.y), Blend(start.z, end.z, t.z)};
}
eng::Vector2 Lerp(eng::Vector2 self, eng::Vector2 end, eng::Vector2 t) {
    return Lerp(self, self, end, t);
}
eng::Vector3 Lerp(eng::Vector3 self, eng::Vector3 end, eng::Vector3 t) {
    return Lerp(self, self, end, t);
}

eng::Vector3 LerpAngle(eng::Vector3 a, eng::Vector3 b, float t) {
    return {eng::Mathf::LerpAngle(a.x, b.x, t), eng::Mathf::LerpAngle(a.y, b.y, t), eng::Mathf::LerpAngle(a.z, b.z, t)};
}

} // namespace Torvik::ExtensionMethods
