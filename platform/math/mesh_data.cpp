#include "platform/math/mesh_data.h"

#include <array>

namespace eng {

void MeshData::Clear() {
    vertices.clear();
    triangles.clear();
    normals.clear();
    uvs.clear();
}

void MeshData::RecalculateNormals() {
    normals.assign(vertices.size(), Vector3::Zero());
    for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
        const std::uint32_t a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
        if (a >= vertices.size() || b >= vertices.size() || c >= vertices.size()) {
            continue;
        }
        // Clockwise winding in a left-handed frame: (b - a) x (c - a) points outwards.
        const Vector3 n = Vector3::Cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
        normals[a] = normals[a] + n;
        normals[b] = normals[b] + n;
        normals[c] = normals[c] + n;
    }
    for (Vector3& n : normals) {
        n = n.Normalized();
    }
}

Bounds MeshData::Bounds() const {
    if (vertices.empty()) {
        return {};
    }
    Vector3 lo = vertices[0], hi = vertices[0];
    for (const Vector3& v : vertices) {
        lo = Vector3::Min(lo, v);
        hi = Vector3::Max(hi, v);
    }
    return Bounds::FromMinMax(lo, hi);
}

float MeshData::Volume() const {
    double sum = 0;
    for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
        const Vector3 a = vertices[triangles[t]], b = vertices[triangles[t + 1]], c = vertices[triangles[t + 2]];
        sum += static_cast<double>(Vector3::Dot(a, Vector3::Cross(b, c)));
    }
    return static_cast<float>(sum / 6.0);
}

bool MeshData::IsValid() const {
    if (triangles.size() % 3 != 0) {
        return false;
    }
    for (std::uint32_t i : triangles) {
        if (i >= vertices.size()) {
            return false;
        }
    }
    return (normals.empty() || normals.size() == vertices.size()) && (uvs.empty() || uvs.size() == vertices.size());
}

MeshData MeshData::Box(Vector3 size) {
    MeshData m;
    const Vector3 h = size * 0.5f;
    // Each face: its normal and two in-plane axes (u, v) with u x v = normal in a left-handed frame,
    // so that the corners a, a+u, a+u+v, a+v wind clockwise seen from outside.
    struct Face {
        Vector3 n, u, v;
    };
    const std::array<Face, 6> faces{{
        {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
        {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},
        {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
    }};
    for (const Face& f : faces) {
        const auto base = static_cast<std::uint32_t>(m.vertices.size());
        const Vector3 c = Vector3::Scale(f.n, h);
        const Vector3 u = Vector3::Scale(f.u, h);
        const Vector3 v = Vector3::Scale(f.v, h);
        const std::array<Vector3, 4> corners{c - u - v, c - u + v, c + u + v, c + u - v};
        const std::array<Vector2, 4> uv{Vector2{0, 0}, Vector2{0, 1}, Vector2{1, 1}, Vector2{1, 0}};
        for (int i = 0; i < 4; ++i) {
            m.vertices.push_back(corners[i]);
            m.normals.push_back(f.n);
            m.uvs.push_back(uv[i]);
        }
        for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) {
            m.triangles.push_back(base + i);
        }
    }
    return m;
}

MeshData MeshData::Quad(Vector2 size) {
    MeshData m;
    const float hx = size.x * 0.5f, hz = size.y * 0.5f;
    m.vertices = {{-hx, 0, -hz}, {-hx, 0, hz}, {hx, 0, hz}, {hx, 0, -hz}};
    m.uvs = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    m.normals.assign(4, Vector3::Up());
    m.triangles = {0, 1, 2, 0, 2, 3};
    return m;
}

} // namespace eng
