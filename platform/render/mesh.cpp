#include "platform/render/mesh.h"

#include <charconv>
#include <cmath>
#include <map>

#include "platform/math/mathf.h"
#include "platform/render/texture.h"
#include "platform/storage/files.h"

namespace eng {

Mesh::Mesh() : triangles_(1), serial_(NextGpuResourceSerial()) {}

Mesh::~Mesh() {
    GpuReleaseQueue::MeshFreed(serial_);
}

void Mesh::SetVertices(std::vector<Vector3> v) {
    vertices_ = std::move(v);
    RecalculateBounds();
    ++version_;
}
void Mesh::SetNormals(std::vector<Vector3> n) {
    normals_ = std::move(n);
    ++version_;
}
void Mesh::SetUVs(std::vector<Vector2> uv) {
    uv_ = std::move(uv);
    ++version_;
}
void Mesh::SetColors(std::vector<Color> c) {
    colors_ = std::move(c);
    ++version_;
}

void Mesh::SetSubMeshCount(int count) {
    triangles_.resize(static_cast<std::size_t>(std::max(count, 1)));
    ++version_;
}

void Mesh::SetTriangles(std::vector<std::uint32_t> indices, int subMesh) {
    if (subMesh < 0) {
        return;
    }
    if (subMesh >= SubMeshCount()) {
        triangles_.resize(static_cast<std::size_t>(subMesh) + 1);
    }
    triangles_[static_cast<std::size_t>(subMesh)] = std::move(indices);
    ++version_;
}

const std::vector<std::uint32_t>& Mesh::Triangles(int subMesh) const {
    static const std::vector<std::uint32_t> none;
    if (subMesh < 0 || subMesh >= SubMeshCount()) {
        return none;
    }
    return triangles_[static_cast<std::size_t>(subMesh)];
}

std::size_t Mesh::IndexCount() const {
    std::size_t n = 0;
    for (const auto& t : triangles_) {
        n += t.size();
    }
    return n;
}

void Mesh::SetGeometry(std::span<const Vector3> vertices, std::span<const std::uint32_t> triangles,
                       std::span<const Vector2> uv) {
    vertices_.assign(vertices.begin(), vertices.end());
    uv_.assign(uv.begin(), uv.end());
    normals_.clear();
    colors_.clear();
    triangles_.resize(1);
    triangles_[0].assign(triangles.begin(), triangles.end());
    RecalculateBounds();
    ++version_;
}

void Mesh::Clear() {
    vertices_.clear();
    normals_.clear();
    uv_.clear();
    colors_.clear();
    triangles_.assign(1, {});
    bounds_ = {};
    ++version_;
}

void Mesh::RecalculateNormals() {
    // In place: a mesh rebuilt often keeps its normal buffer.
    std::vector<Vector3>& n = normals_;
    n.assign(vertices_.size(), Vector3::Zero());
    for (const auto& list : triangles_) {
        for (std::size_t i = 0; i + 2 < list.size(); i += 3) {
            std::uint32_t a = list[i], b = list[i + 1], c = list[i + 2];
            if (a >= vertices_.size() || b >= vertices_.size() || c >= vertices_.size()) {
                continue;
            }
            // Clockwise corners seen from the front: (b - a) x (c - a) points to the front in a
            // left-handed frame. Its length is twice the area, which weights the mean.
            Vector3 face = Vector3::Cross(vertices_[b] - vertices_[a], vertices_[c] - vertices_[a]);
            n[a] += face;
            n[b] += face;
            n[c] += face;
        }
    }
    for (auto& v : n) {
        v = v.Normalized();
    }
    ++version_;
}

void Mesh::RecalculateBounds() {
    if (vertices_.empty()) {
        bounds_ = {};
        return;
    }
    Vector3 lo = vertices_[0], hi = vertices_[0];
    for (const auto& v : vertices_) {
        lo = Vector3::Min(lo, v);
        hi = Vector3::Max(hi, v);
    }
    bounds_ = Bounds::FromMinMax(lo, hi);
}

Result Mesh::Validate() const {
    const std::size_t n = vertices_.size();
    if (!normals_.empty() && normals_.size() != n) {
        return Result::Fail("mesh '" + name + "': normal count differs from vertex count");
    }
    if (!uv_.empty() && uv_.size() != n) {
        return Result::Fail("mesh '" + name + "': UV count differs from vertex count");
    }
    if (!colors_.empty() && colors_.size() != n) {
        return Result::Fail("mesh '" + name + "': colour count differs from vertex count");
    }
    for (std::size_t s = 0; s < triangles_.size(); ++s) {
        if (triangles_[s].size() % 3 != 0) {
            return Result::Fail("mesh '" + name + "': sub-mesh " + std::to_string(s) +
                                " index count not a multiple of 3");
        }
        for (std::uint32_t i : triangles_[s]) {
            if (i >= n) {
                return Result::Fail("mesh '" + name + "': index " + std::to_string(i) + " out of range");
            }
        }
    }
    return Result::Ok();
}

namespace {

std::string_view NextToken(std::string_view& line) {
    std::size_t start = line.find_first_not_of(" \t\r");
    if (start == std::string_view::npos) {
        line = {};
        return {};
    }
    std::size_t end = line.find_first_of(" \t\r", start);
    std::string_view token = line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    line = end == std::string_view::npos ? std::string_view{} : line.substr(end);
    return token;
}

bool ParseFloat(std::string_view s, float& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc{} && p == s.data() + s.size() && std::isfinite(out);
}

bool ParseIndex(std::string_view s, int count, int& out) {
    if (s.empty()) {
        out = -1;
        return true;
    }
    int v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc{} || p != s.data() + s.size() || v == 0) {
        return false;
    }
    out = v > 0 ? v - 1 : count + v;
    return out >= 0 && out < count;
}

} // namespace

ResultOf<std::shared_ptr<Mesh>> Mesh::FromObj(std::string_view text, const ObjLimits& limits) {
    using R = ResultOf<std::shared_ptr<Mesh>>;
    std::vector<Vector3> positions, normals;
    std::vector<Vector2> uvs;
    struct Corner {
        int v, t, n;
        bool operator<(const Corner& o) const { return std::tie(v, t, n) < std::tie(o.v, o.t, o.n); }
    };
    std::map<Corner, std::uint32_t> corners;
    std::vector<Vector3> outV, outN;
    std::vector<Vector2> outT;
    std::vector<std::vector<std::uint32_t>> subMeshes(1);
    bool anyNormals = false;
    std::size_t indexCount = 0;
    int lineNo = 0;
    while (!text.empty()) {
        std::size_t eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        text = eol == std::string_view::npos ? std::string_view{} : text.substr(eol + 1);
        ++lineNo;
        std::string_view kind = NextToken(line);
        auto fail = [&](const std::string& what) {
            return R::Fail("OBJ line " + std::to_string(lineNo) + ": " + what);
        };
        if (kind == "v" || kind == "vn" || kind == "vt") {
            float c[3] = {0, 0, 0};
            int need = kind == "vt" ? 2 : 3;
            for (int i = 0; i < need; ++i) {
                if (!ParseFloat(NextToken(line), c[i])) {
                    return fail("bad number");
                }
            }
            const std::size_t stored = kind == "v" ? positions.size() : kind == "vn" ? normals.size() : uvs.size();
            if (stored >= limits.vertices) {
                return fail("more than " + std::to_string(limits.vertices) + " '" + std::string(kind) + "' entries");
            }
            if (kind == "v") {
                positions.push_back({c[0], c[1], -c[2]});
            } else if (kind == "vn") {
                normals.push_back({c[0], c[1], -c[2]});
            } else {
                uvs.push_back({c[0], c[1]});
            }
        } else if (kind == "usemtl") {
            if (!subMeshes.back().empty()) {
                subMeshes.emplace_back();
            }
        } else if (kind == "f") {
            std::vector<std::uint32_t> face;
            for (std::string_view tok = NextToken(line); !tok.empty(); tok = NextToken(line)) {
                Corner c{-1, -1, -1};
                std::size_t s1 = tok.find('/');
                std::string_view vs = tok.substr(0, s1), ts, ns;
                if (s1 != std::string_view::npos) {
                    std::string_view rest = tok.substr(s1 + 1);
                    std::size_t s2 = rest.find('/');
                    ts = rest.substr(0, s2);
                    if (s2 != std::string_view::npos) {
                        ns = rest.substr(s2 + 1);
                    }
                }
                if (vs.empty() || !ParseIndex(vs, static_cast<int>(positions.size()), c.v) ||
                    !ParseIndex(ts, static_cast<int>(uvs.size()), c.t) ||
                    !ParseIndex(ns, static_cast<int>(normals.size()), c.n)) {
                    return fail("bad face index '" + std::string(tok) + "'");
                }
                // Fanning turns each corner after the second into one more triangle.
                if (face.size() >= 2 && indexCount + 3 * (face.size() - 1) > limits.indices) {
                    return fail("more than " + std::to_string(limits.indices) + " triangle indices");
                }
                if (outV.size() >= limits.vertices && corners.find(c) == corners.end()) {
                    return fail("more than " + std::to_string(limits.vertices) + " distinct corners");
                }
                auto [it, inserted] = corners.try_emplace(c, static_cast<std::uint32_t>(outV.size()));
                if (inserted) {
                    outV.push_back(positions[static_cast<std::size_t>(c.v)]);
                    outT.push_back(c.t >= 0 ? uvs[static_cast<std::size_t>(c.t)] : Vector2::Zero());
                    outN.push_back(c.n >= 0 ? normals[static_cast<std::size_t>(c.n)] : Vector3::Zero());
                    anyNormals = anyNormals || c.n >= 0;
                }
                face.push_back(it->second);
            }
            if (face.size() < 3) {
                return fail("face with fewer than 3 corners");
            }
            // OBJ faces are counter-clockwise from the front. Mirroring z leaves their on-screen order
            // as it was, so the corners are reversed to make them clockwise.
            for (std::size_t i = 1; i + 1 < face.size(); ++i) {
                subMeshes.back().insert(subMeshes.back().end(), {face[0], face[i + 1], face[i]});
            }
            indexCount += 3 * (face.size() - 2);
        }
    }
    if (outV.empty()) {
        return R::Fail("OBJ has no faces");
    }
    auto mesh = std::make_shared<Mesh>();
    mesh->SetVertices(std::move(outV));
    mesh->SetUVs(std::move(outT));
    mesh->SetSubMeshCount(static_cast<int>(subMeshes.size()));
    for (std::size_t i = 0; i < subMeshes.size(); ++i) {
        mesh->SetTriangles(std::move(subMeshes[i]), static_cast<int>(i));
    }
    // Corners without a normal in the file get the smooth normal of their faces.
    mesh->RecalculateNormals();
    if (anyNormals) {
        std::vector<Vector3> normals = mesh->Normals();
        for (std::size_t i = 0; i < normals.size(); ++i) {
            if (outN[i].SqrMagnitude() > 0) {
                normals[i] = outN[i];
            }
        }
        mesh->SetNormals(std::move(normals));
    }
    return mesh;
}

ResultOf<std::shared_ptr<Mesh>> Mesh::LoadObj(const std::string& path) {
    auto text = ReadAllText(path);
    if (!text) {
        return ResultOf<std::shared_ptr<Mesh>>::Fail(text.Message());
    }
    auto mesh = FromObj(*text);
    if (!mesh) {
        return ResultOf<std::shared_ptr<Mesh>>::Fail(path + ": " + mesh.Message());
    }
    std::size_t slash = path.find_last_of('/');
    (*mesh)->name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    return mesh;
}

// ---- primitives ----

namespace {

struct Builder {
    std::vector<Vector3> v, n;
    std::vector<Vector2> t;
    std::vector<std::uint32_t> idx;

    std::uint32_t Add(Vector3 p, Vector3 normal, Vector2 uv) {
        v.push_back(p);
        n.push_back(normal);
        t.push_back(uv);
        return static_cast<std::uint32_t>(v.size() - 1);
    }
    // Corners a, b, c, d run clockwise seen from the front.
    void QuadIdx(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
        idx.insert(idx.end(), {a, b, c, a, c, d});
    }
    std::shared_ptr<Mesh> Finish(const char* name) {
        auto m = std::make_shared<Mesh>();
        m->name = name;
        m->SetVertices(std::move(v));
        m->SetNormals(std::move(n));
        m->SetUVs(std::move(t));
        m->SetTriangles(std::move(idx));
        return m;
    }
};

// A grid of (columns+1) x (rows+1) vertices from a point function; rows go along v, columns along u.
// The point function's u x v orientation decides the front: with u to the right and v up as seen
// from the front, the emitted quads are clockwise from the front.
template <class F>
void Grid(Builder& b, int columns, int rows, F point) {
    std::uint32_t base = static_cast<std::uint32_t>(b.v.size());
    for (int r = 0; r <= rows; ++r) {
        for (int c = 0; c <= columns; ++c) {
            float u = static_cast<float>(c) / static_cast<float>(columns),
                  v = static_cast<float>(r) / static_cast<float>(rows);
            auto [p, normal] = point(u, v);
            b.Add(p, normal, {u, v});
        }
    }
    const std::uint32_t stride = static_cast<std::uint32_t>(columns + 1);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            std::uint32_t i = base + static_cast<std::uint32_t>(r) * stride + static_cast<std::uint32_t>(c);
            // bottom-left, top-left, top-right, bottom-right: clockwise with u right and v up.
            b.QuadIdx(i, i + stride, i + stride + 1, i + 1);
        }
    }
}

struct PN {
    Vector3 p, n;
};

} // namespace

std::shared_ptr<Mesh> Primitives::Cube() {
    Builder b;
    // Each face: its normal, and the "right" and "up" axes seen from outside.
    struct Face {
        Vector3 n, right, up;
    };
    const Face faces[] = {
        {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},  // front (faces -Z, towards a default camera)
        {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},  // back
        {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},   // right
        {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, // left
        {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},   // top
        {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}}, // bottom
    };
    for (const Face& f : faces) {
        Grid(b, 1, 1, [&](float u, float v) { return PN{f.n * 0.5f + f.right * (u - 0.5f) + f.up * (v - 0.5f), f.n}; });
    }
    return b.Finish("Cube");
}

std::shared_ptr<Mesh> Primitives::Sphere(int segments, int rings) {
    Builder b;
    // u grows towards the right as seen from outside, v upwards.
    Grid(b, segments, rings, [](float u, float v) {
        float theta = u * 2.0f * Mathf::PI;
        float phi = (v - 0.5f) * Mathf::PI;
        Vector3 n{std::cos(phi) * std::sin(theta), std::sin(phi), -std::cos(phi) * std::cos(theta)};
        return PN{n * 0.5f, n};
    });
    return b.Finish("Sphere");
}

namespace {

void Disc(Builder& b, int segments, float y, float radius, bool up) {
    Vector3 n = up ? Vector3::Up() : Vector3::Down();
    std::uint32_t center = b.Add({0, y, 0}, n, {0.5f, 0.5f});
    std::uint32_t first = static_cast<std::uint32_t>(b.v.size());
    for (int i = 0; i <= segments; ++i) {
        float a = static_cast<float>(i) / static_cast<float>(segments) * 2.0f * Mathf::PI;
        b.Add({std::sin(a) * radius, y, std::cos(a) * radius}, n,
              {0.5f + std::sin(a) * 0.5f, 0.5f + std::cos(a) * 0.5f});
    }
    for (int i = 0; i < segments; ++i) {
        std::uint32_t p = first + static_cast<std::uint32_t>(i);
        // Angle grows from +Z towards +X: clockwise seen from above.
        if (up) {
            b.idx.insert(b.idx.end(), {center, p, p + 1});
        } else {
            b.idx.insert(b.idx.end(), {center, p + 1, p});
        }
    }
}

Vector3 Around(float u, float radius, float y) {
    float a = u * 2.0f * Mathf::PI;
    return {std::sin(a) * radius, y, -std::cos(a) * radius};
}

} // namespace

std::shared_ptr<Mesh> Primitives::Cylinder(int segments) {
    Builder b;
    // Height 2, radius 0.5 (the engine's customary cylinder).
    Grid(b, segments, 1, [](float u, float v) {
        Vector3 p = Around(u, 0.5f, v * 2.0f - 1.0f);
        return PN{p, Vector3{p.x, 0, p.z}.Normalized()};
    });
    Disc(b, segments, 1.0f, 0.5f, true);
    Disc(b, segments, -1.0f, 0.5f, false);
    return b.Finish("Cylinder");
}

std::shared_ptr<Mesh> Primitives::Capsule(int segments, int ringsPerCap) {
    Builder b;
    // Height 2, radius 0.5: a cylinder of height 1 between two half spheres.
    const int rows = ringsPerCap * 2 + 1;
    Grid(b, segments, rows, [&](float u, float v) {
        int row = static_cast<int>(std::lround(v * static_cast<float>(rows)));
        float phi;
        float yOffset;
        if (row <= ringsPerCap) {
            phi = (static_cast<float>(row) / static_cast<float>(ringsPerCap) - 1.0f) * Mathf::PI * 0.5f;
            yOffset = -0.5f;
        } else {
            phi = (static_cast<float>(row - ringsPerCap - 1) / static_cast<float>(ringsPerCap)) * Mathf::PI * 0.5f;
            yOffset = 0.5f;
        }
        Vector3 dir = Around(u, std::cos(phi), std::sin(phi));
        return PN{dir * 0.5f + Vector3{0, yOffset, 0}, dir};
    });
    return b.Finish("Capsule");
}

std::shared_ptr<Mesh> Primitives::Plane(int cells) {
    Builder b;
    Grid(b, cells, cells, [](float u, float v) {
        return PN{{(u - 0.5f) * 10.0f, 0, (v - 0.5f) * 10.0f}, Vector3::Up()};
    });
    return b.Finish("Plane");
}

std::shared_ptr<Mesh> Primitives::Quad() {
    Builder b;
    // Faces -Z, like a default camera looks at it.
    Grid(b, 1, 1, [](float u, float v) { return PN{{u - 0.5f, v - 0.5f, 0}, Vector3::Back()}; });
    return b.Finish("Quad");
}

std::shared_ptr<Mesh> Primitives::Cone(int segments) {
    Builder b;
    Grid(b, segments, 1, [](float u, float v) {
        Vector3 p = Around(u, 0.5f * (1.0f - v), v);
        Vector3 radial = Around(u, 1.0f, 0);
        return PN{p, Vector3{radial.x, 0.5f, radial.z}.Normalized()};
    });
    Disc(b, segments, 0.0f, 0.5f, false);
    return b.Finish("Cone");
}

void Primitives::BuildViewCone(Mesh& mesh, float angleDegrees, float range, int segments) {
    segments = std::max(segments, 1);
    std::vector<Vector3> v;
    std::vector<Vector2> uv;
    std::vector<Vector3> n;
    std::vector<std::uint32_t> idx;
    v.reserve(static_cast<std::size_t>(segments) + 2);
    v.push_back(Vector3::Zero());
    uv.push_back({0.5f, 0});
    n.push_back(Vector3::Up());
    const float half = angleDegrees * 0.5f * Mathf::Deg2Rad;
    for (int i = 0; i <= segments; ++i) {
        float a = -half + (2.0f * half) * static_cast<float>(i) / static_cast<float>(segments);
        v.push_back({std::sin(a) * range, 0, std::cos(a) * range});
        uv.push_back({static_cast<float>(i) / static_cast<float>(segments), 1});
        n.push_back(Vector3::Up());
    }
    for (int i = 0; i < segments; ++i) {
        // From the apex, the rim runs left to right (clockwise seen from above).
        idx.insert(idx.end(), {0u, static_cast<std::uint32_t>(i + 1), static_cast<std::uint32_t>(i + 2)});
    }
    mesh.SetVertices(std::move(v));
    mesh.SetNormals(std::move(n));
    mesh.SetUVs(std::move(uv));
    mesh.SetColors({});
    mesh.SetSubMeshCount(1);
    mesh.SetTriangles(std::move(idx));
}

std::shared_ptr<Mesh> Primitives::Create(PrimitiveType type) {
    switch (type) {
    case PrimitiveType::Cube:
        return Cube();
    case PrimitiveType::Sphere:
        return Sphere();
    case PrimitiveType::Cylinder:
        return Cylinder();
    case PrimitiveType::Capsule:
        return Capsule();
    case PrimitiveType::Plane:
        return Plane();
    case PrimitiveType::Quad:
        return Quad();
    case PrimitiveType::Cone:
        return Cone();
    }
    return Cube();
}

std::shared_ptr<Mesh> Primitives::Get(PrimitiveType type) {
    static std::shared_ptr<Mesh> cache[7];
    auto& slot = cache[static_cast<int>(type)];
    if (!slot) {
        slot = Create(type);
    }
    return slot;
}

std::shared_ptr<Mesh> Primitives::ByName(std::string_view name) {
    static const std::pair<const char*, PrimitiveType> names[] = {
        {"Cube", PrimitiveType::Cube},       {"Sphere", PrimitiveType::Sphere}, {"Cylinder", PrimitiveType::Cylinder},
        {"Capsule", PrimitiveType::Capsule}, {"Plane", PrimitiveType::Plane},   {"Quad", PrimitiveType::Quad},
        {"Cone", PrimitiveType::Cone}};
    for (const auto& [n, t] : names) {
        if (name == n) {
            return Get(t);
        }
    }
    return nullptr;
}

std::shared_ptr<Mesh> Mesh::FromMeshData(const MeshData& data, std::string name) {
    auto mesh = std::make_shared<Mesh>();
    mesh->name = std::move(name);
    mesh->SetVertices(data.vertices);
    if (data.normals.size() == data.vertices.size()) {
        mesh->SetNormals(data.normals);
    }
    if (data.uvs.size() == data.vertices.size()) {
        mesh->SetUVs(data.uvs);
    }
    mesh->SetTriangles(data.triangles);
    if (data.normals.size() != data.vertices.size()) {
        mesh->RecalculateNormals();
    }
    mesh->RecalculateBounds();
    return mesh;
}

} // namespace eng
