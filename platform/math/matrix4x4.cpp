#include "platform/math/matrix4x4.h"

#include <cmath>

namespace eng {

void Matrix4x4::SetColumn(int column, Vector4 v) {
    const auto at = static_cast<std::size_t>(column) * 4;
    m[at] = v.x;
    m[at + 1] = v.y;
    m[at + 2] = v.z;
    m[at + 3] = v.w;
}

void Matrix4x4::SetRow(int row, Vector4 v) {
    m[row] = v.x;
    m[4 + row] = v.y;
    m[8 + row] = v.z;
    m[12 + row] = v.w;
}

Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b) {
    Matrix4x4 r = Matrix4x4::Zero();
    for (int c = 0; c < 4; ++c) {
        for (int row = 0; row < 4; ++row) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                sum += a.m[k * 4 + row] * b.m[c * 4 + k];
            }
            r.m[c * 4 + row] = sum;
        }
    }
    return r;
}

bool operator==(const Matrix4x4& a, const Matrix4x4& b) {
    for (int i = 0; i < 16; ++i) {
        if (a.m[i] != b.m[i]) {
            return false;
        }
    }
    return true;
}

Matrix4x4 Matrix4x4::Translate(Vector3 offset) {
    Matrix4x4 r;
    r.m[12] = offset.x;
    r.m[13] = offset.y;
    r.m[14] = offset.z;
    return r;
}

Matrix4x4 Matrix4x4::Scale(Vector3 scale) {
    Matrix4x4 r;
    r.m[0] = scale.x;
    r.m[5] = scale.y;
    r.m[10] = scale.z;
    return r;
}

Matrix4x4 Matrix4x4::Rotate(Quaternion rotation) {
    return TRS(Vector3::Zero(), rotation, Vector3::One());
}

Matrix4x4 Matrix4x4::TRS(Vector3 position, Quaternion rotation, Vector3 scale) {
    const Quaternion q = rotation.Normalized();
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    Matrix4x4 r;
    // Columns are the rotated axes scaled.
    r.m[0] = (1.0f - 2.0f * (yy + zz)) * scale.x;
    r.m[1] = 2.0f * (xy + wz) * scale.x;
    r.m[2] = 2.0f * (xz - wy) * scale.x;
    r.m[3] = 0.0f;
    r.m[4] = 2.0f * (xy - wz) * scale.y;
    r.m[5] = (1.0f - 2.0f * (xx + zz)) * scale.y;
    r.m[6] = 2.0f * (yz + wx) * scale.y;
    r.m[7] = 0.0f;
    r.m[8] = 2.0f * (xz + wy) * scale.z;
    r.m[9] = 2.0f * (yz - wx) * scale.z;
    r.m[10] = (1.0f - 2.0f * (xx + yy)) * scale.z;
    r.m[11] = 0.0f;
    r.m[12] = position.x;
    r.m[13] = position.y;
    r.m[14] = position.z;
    r.m[15] = 1.0f;
    return r;
}

Vector4 Matrix4x4::operator*(Vector4 v) const {
    return {m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12] * v.w, m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13] * v.w,
            m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14] * v.w, m[3] * v.x + m[7] * v.y + m[11] * v.z + m[15] * v.w};
}

Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const {
    const Vector4 r = *this * Vector4{p.x, p.y, p.z, 1.0f};
    if (r.w == 0.0f) {
        return r.Xyz();
    }
    return r.Xyz() / r.w;
}

Vector3 Matrix4x4::MultiplyPoint3x4(Vector3 p) const {
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

Vector3 Matrix4x4::MultiplyVector(Vector3 v) const {
    return {m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
            m[2] * v.x + m[6] * v.y + m[10] * v.z};
}

Matrix4x4 Matrix4x4::Transpose() const {
    Matrix4x4 r;
    for (int row = 0; row < 4; ++row) {
        for (int c = 0; c < 4; ++c) {
            r.m[row * 4 + c] = m[c * 4 + row];
        }
    }
    return r;
}

namespace {

// The cofactors of a 4x4 matrix built from its 2x2 sub-determinants: rows 0-1 give s0..s5, rows 2-3
// give c0..c5. adj holds the transposed cofactor matrix (column-major), det the determinant.
float Adjugate(const float* a, float* adj) {
    auto e = [a](int row, int col) { return a[col * 4 + row]; };
    const float s0 = e(0, 0) * e(1, 1) - e(1, 0) * e(0, 1);
    const float s1 = e(0, 0) * e(1, 2) - e(1, 0) * e(0, 2);
    const float s2 = e(0, 0) * e(1, 3) - e(1, 0) * e(0, 3);
    const float s3 = e(0, 1) * e(1, 2) - e(1, 1) * e(0, 2);
    const float s4 = e(0, 1) * e(1, 3) - e(1, 1) * e(0, 3);
    const float s5 = e(0, 2) * e(1, 3) - e(1, 2) * e(0, 3);
    const float c5 = e(2, 2) * e(3, 3) - e(3, 2) * e(2, 3);
    const float c4 = e(2, 1) * e(3, 3) - e(3, 1) * e(2, 3);
    const float c3 = e(2, 1) * e(3, 2) - e(3, 1) * e(2, 2);
    const float c2 = e(2, 0) * e(3, 3) - e(3, 0) * e(2, 3);
    const float c1 = e(2, 0) * e(3, 2) - e(3, 0) * e(2, 2);
    const float c0 = e(2, 0) * e(3, 1) - e(3, 0) * e(2, 1);

    auto set = [adj](int row, int col, float v) { adj[col * 4 + row] = v; };
    set(0, 0, e(1, 1) * c5 - e(1, 2) * c4 + e(1, 3) * c3);
    set(0, 1, -e(0, 1) * c5 + e(0, 2) * c4 - e(0, 3) * c3);
    set(0, 2, e(3, 1) * s5 - e(3, 2) * s4 + e(3, 3) * s3);
    set(0, 3, -e(2, 1) * s5 + e(2, 2) * s4 - e(2, 3) * s3);
    set(1, 0, -e(1, 0) * c5 + e(1, 2) * c2 - e(1, 3) * c1);
    set(1, 1, e(0, 0) * c5 - e(0, 2) * c2 + e(0, 3) * c1);
    set(1, 2, -e(3, 0) * s5 + e(3, 2) * s2 - e(3, 3) * s1);
    set(1, 3, e(2, 0) * s5 - e(2, 2) * s2 + e(2, 3) * s1);
    set(2, 0, e(1, 0) * c4 - e(1, 1) * c2 + e(1, 3) * c0);
    set(2, 1, -e(0, 0) * c4 + e(0, 1) * c2 - e(0, 3) * c0);
    set(2, 2, e(3, 0) * s4 - e(3, 1) * s2 + e(3, 3) * s0);
    set(2, 3, -e(2, 0) * s4 + e(2, 1) * s2 - e(2, 3) * s0);
    set(3, 0, -e(1, 0) * c3 + e(1, 1) * c1 - e(1, 2) * c0);
    set(3, 1, e(0, 0) * c3 - e(0, 1) * c1 + e(0, 2) * c0);
    set(3, 2, -e(3, 0) * s3 + e(3, 1) * s1 - e(3, 2) * s0);
    set(3, 3, e(2, 0) * s3 - e(2, 1) * s1 + e(2, 2) * s0);
    return s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
}

} // namespace

float Matrix4x4::Determinant() const {
    float adj[16];
    return Adjugate(m, adj);
}

bool Matrix4x4::TryInverse(Matrix4x4& out) const {
    Matrix4x4 r;
    const float det = Adjugate(m, r.m);
    if (det == 0.0f || !std::isfinite(det)) {
        return false;
    }
    const float invDet = 1.0f / det;
    for (float& v : r.m) {
        v *= invDet;
        if (!std::isfinite(v)) {
            return false;
        }
    }
    out = r;
    return true;
}

Matrix4x4 Matrix4x4::Inverse() const {
    Matrix4x4 r;
    if (!TryInverse(r)) {
        return Identity();
    }
    return r;
}

Matrix4x4 Matrix4x4::Perspective(float fovYDegrees, float aspect, float zNear, float zFar) {
    const float tanHalf = std::tan(fovYDegrees * Mathf::Deg2Rad * 0.5f);
    if (tanHalf == 0.0f || aspect == 0.0f || zNear == zFar || !std::isfinite(tanHalf)) {
        return Identity();
    }
    const float f = 1.0f / tanHalf;
    const float depth = zFar - zNear;
    Matrix4x4 r = Zero();
    r(0, 0) = f / aspect;
    r(1, 1) = f;
    r(2, 2) = (zFar + zNear) / depth;
    r(2, 3) = -2.0f * zFar * zNear / depth;
    r(3, 2) = 1.0f;
    return r;
}

Matrix4x4 Matrix4x4::Ortho(float left, float right, float bottom, float top, float zNear, float zFar) {
    const float w = right - left;
    const float h = top - bottom;
    const float d = zFar - zNear;
    if (w == 0.0f || h == 0.0f || d == 0.0f) {
        return Identity();
    }
    Matrix4x4 r;
    r(0, 0) = 2.0f / w;
    r(1, 1) = 2.0f / h;
    r(2, 2) = 2.0f / d;
    r(0, 3) = -(right + left) / w;
    r(1, 3) = -(top + bottom) / h;
    r(2, 3) = -(zFar + zNear) / d;
    return r;
}

Matrix4x4 Matrix4x4::WorldToCameraMatrix(Vector3 position, Quaternion rotation) {
    return Rotate(Quaternion::Inverse(rotation.Normalized())) * Translate(-position);
}

} // namespace eng
