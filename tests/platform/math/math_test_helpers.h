#pragma once
// Assertions for approximate comparison of math types, with readable failure output.

#include <cmath>
#include <ostream>

#include <gtest/gtest.h>

#include "platform/math/color.h"
#include "platform/math/quaternion.h"
#include "platform/math/vector.h"

namespace eng {

inline std::ostream& operator<<(std::ostream& os, Vector2 v) {
    return os << "(" << v.x << ", " << v.y << ")";
}
inline std::ostream& operator<<(std::ostream& os, Vector3 v) {
    return os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}
inline std::ostream& operator<<(std::ostream& os, Quaternion q) {
    return os << "(" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ")";
}
inline std::ostream& operator<<(std::ostream& os, Color c) {
    return os << "rgba(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

inline bool IsFinite(Vector3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
inline bool IsFinite(Quaternion q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

inline testing::AssertionResult Near(Vector3 actual, Vector3 expected, float eps = 1e-4f) {
    if (Vector3::Approximately(actual, expected, eps)) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << actual << " is not within " << eps << " of " << expected;
}

inline testing::AssertionResult Near(Vector2 actual, Vector2 expected, float eps = 1e-4f) {
    if (Vector2::Approximately(actual, expected, eps)) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << actual << " is not within " << eps << " of " << expected;
}

// Same rotation (q and -q count as equal), within maxDegrees.
inline testing::AssertionResult SameRotation(Quaternion actual, Quaternion expected, float maxDegrees = 0.01f) {
    if (IsFinite(actual) && Quaternion::Angle(actual, expected) <= maxDegrees) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << actual << " differs from " << expected << " by "
                                       << Quaternion::Angle(actual, expected) << " degrees";
}

inline testing::AssertionResult Near(Color actual, Color expected, float eps = 1e-4f) {
    if (Color::Approximately(actual, expected, eps)) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << actual << " is not within " << eps << " of " << expected;
}

} // namespace eng
