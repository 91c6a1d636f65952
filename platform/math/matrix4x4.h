#pragma once
// 4x4 float matrices for transforms and projections.
//
// Storage is column-major: element (row r, column c) is m[c * 4 + r], so m can be uploaded to the
// GL renderer as is. Vectors are columns and multiply on the right: M * p. In A * B the matrix B
// acts first. Translation sits in column 3.
//
// View space follows the world's left-handed convention: X right, Y up, the camera looks down +Z.
// Perspective and Ortho map it straight to GL clip space (x, y, z in [-1, 1] after the divide,
// near plane at z = -1); GL's normalised device space is itself left-handed, so the view matrix
// must not flip Z. WorldToCameraMatrix is just the inverse of the camera's position and rotation.
//
// A default-constructed Matrix4x4 is the identity.

#include <cstddef>

#include "platform/math/quaternion.h"
#include "platform/math/vector.h"

namespace eng {

struct Matrix4x4 {
    float m[16] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};

    static constexpr Matrix4x4 Identity() { return Matrix4x4{}; }
    static constexpr Matrix4x4 Zero() {
        Matrix4x4 r;
        for (float& v : r.m) {
            v = 0.0f;
        }
        return r;
    }

    float& operator()(int row, int column) { return m[column * 4 + row]; }
    float operator()(int row, int column) const { return m[column * 4 + row]; }

    Vector4 GetColumn(int column) const {
        const auto at = static_cast<std::size_t>(column) * 4;
        return {m[at], m[at + 1], m[at + 2], m[at + 3]};
    }
    Vector4 GetRow(int row) const { return {m[row], m[4 + row], m[8 + row], m[12 + row]}; }
    void SetColumn(int column, Vector4 v);
    void SetRow(int row, Vector4 v);
    // The translation part (column 3).
    Vector3 GetPosition() const { return {m[12], m[13], m[14]}; }

    // T * R * S: scales first, then rotates, then moves.
    static Matrix4x4 TRS(Vector3 position, Quaternion rotation, Vector3 scale);
    static Matrix4x4 Translate(Vector3 offset);
    static Matrix4x4 Rotate(Quaternion rotation);
    static Matrix4x4 Scale(Vector3 scale);

    // Full transform with the perspective divide. When the resulting w is 0 the point lies at
    // infinity and the undivided x, y, z are returned.
    Vector3 MultiplyPoint(Vector3 p) const;
    // Affine transform (the bottom row is ignored): faster for TRS matrices.
    Vector3 MultiplyPoint3x4(Vector3 p) const;
    // Rotation and scale only, no translation.
    Vector3 MultiplyVector(Vector3 v) const;
    Vector4 operator*(Vector4 v) const;

    float Determinant() const;
    // The general inverse. A singular matrix (determinant 0, or an inverse too large for a float)
    // has none: inverse() then returns the identity and TryInverse returns false, leaving out as is.
    Matrix4x4 Inverse() const;
    bool TryInverse(Matrix4x4& out) const;
    Matrix4x4 Transpose() const;

    // Left-handed perspective projection to GL clip space: view-space z = near maps to -1 and
    // z = far to +1, w_clip = z_view. Degenerate arguments (fov, aspect or near == far giving a zero
    // divisor) return the identity.
    static Matrix4x4 Perspective(float fovYDegrees, float aspect, float zNear, float zFar);
    // Orthographic box to GL clip space: x in [left, right] and y in [bottom, top] to [-1, 1],
    // view-space z = near to -1 and z = far to +1. A zero-sized box returns the identity.
    static Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar);
    // World to view space for a camera at position with rotation (unit scale).
    static Matrix4x4 WorldToCameraMatrix(Vector3 position, Quaternion rotation);
};

Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b);
// Exact element-wise comparison.
bool operator==(const Matrix4x4& a, const Matrix4x4& b);
inline bool operator!=(const Matrix4x4& a, const Matrix4x4& b) {
    return !(a == b);
}

} // namespace eng
