// Build-time generator of the game's smooth meshes (the robot's body, barrels, vases, coins, ...).
//
//   mesh_gen <output resources dir>
//
// Every shape becomes "<output>/Meshes/<Name>.obj". A file is rewritten only when its bytes change,
// so a rebuild without changes here leaves the build up to date.
//
// Shapes are built in the engine's frame (left-handed, +Y up, triangles clockwise seen from the
// front) and written as OBJ (right-handed, counter-clockwise): z negated and corner order reversed,
// which the engine's reader undoes. Sizes are unit-sized so templates scale them to metres:
//   RoundedBox, SoftBox   a 1 m cube centred on the origin, edges rounded (0.08 m / 0.22 m)
//   Puck                  1 m across, 0.5 m high, base on y = 0; sub-mesh 0 the sides, 1 the top plate
//   Barrel, Vase, Pot, LampShade   1 m high, base on y = 0, at most 1 m across
//   Coin                  1 m across, 0.12 m thick, centred; sub-mesh 0 the rim, 1 the two faces
//   Ring                  a torus in the XZ plane, 1 m across, tube 0.2 m thick
//   Arrow                 flat, pointing +Z, 1 m long, 0.8 m wide, 0.1 m high (y 0..0.1)
//   Splat                 a flat irregular blob about 1 m across, 0.02 m high
// Every triangle's front is checked against its corner normals before anything is written.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "platform/storage/files.h"

namespace {

struct V3 {
    double x = 0, y = 0, z = 0;
};
V3 operator+(V3 a, V3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
V3 operator-(V3 a, V3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
V3 operator*(V3 a, double s) {
    return {a.x * s, a.y * s, a.z * s};
}
double Dot(V3 a, V3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
V3 Cross(V3 a, V3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
V3 Normalized(V3 a) {
    const double len = std::sqrt(Dot(a, a));
    return len > 1e-12 ? a * (1.0 / len) : V3{0, 1, 0};
}

constexpr double kPi = std::numbers::pi;

struct Vertex {
    V3 p, n;
    double u = 0, v = 0;
};

// One mesh with a triangle list per material slot.
struct Shape {
    explicit Shape(std::string shapeName) : name(std::move(shapeName)) {}
    std::string name;
    std::vector<Vertex> vertices;
    std::vector<std::vector<int>> subMeshes{1};

    int Add(V3 p, V3 n, double u, double v) {
        vertices.push_back({p, Normalized(n), u, v});
        return static_cast<int>(vertices.size() - 1);
    }
    // Corners clockwise seen from the front.
    void Triangle(int slot, int a, int b, int c) {
        if (subMeshes.size() <= static_cast<std::size_t>(slot)) {
            subMeshes.resize(static_cast<std::size_t>(slot) + 1);
        }
        auto& list = subMeshes[static_cast<std::size_t>(slot)];
        list.insert(list.end(), {a, b, c});
    }
    void Quad(int slot, int a, int b, int c, int d) {
        Triangle(slot, a, b, c);
        Triangle(slot, a, c, d);
    }
};

// ---- lathe: a profile in (radius, height) turned about +Y ----

struct ProfilePoint {
    double r, y;
    bool sharp = false; // a crease: the faces on either side keep their own normals
    int slot = 0;       // material slot of the segment that starts here
};
using Profile = std::vector<ProfilePoint>;

// Quarter or partial circle from angle a0 to a1 (degrees, 0 = +r, 90 = +y), both ends included.
void Arc(Profile& out, double cr, double cy, double radius, double a0, double a1, int steps, int slot = 0) {
    for (int i = 0; i <= steps; ++i) {
        const double a = (a0 + (a1 - a0) * i / steps) * kPi / 180.0;
        out.push_back({cr + radius * std::cos(a), cy + radius * std::sin(a), false, slot});
    }
}

// The profile runs from the bottom centre outwards and up to the top centre; faces point away from
// the axis (to the right of the direction of travel in the (r, y) plane).
Shape Lathe(std::string name, const Profile& profile, int segments = 40) {
    Shape s(std::move(name));
    const std::size_t n = profile.size();
    std::vector<double> segNr(n - 1), segNy(n - 1), along(n, 0.0);
    for (std::size_t k = 0; k + 1 < n; ++k) {
        const double dr = profile[k + 1].r - profile[k].r, dy = profile[k + 1].y - profile[k].y;
        const double len = std::max(std::hypot(dr, dy), 1e-12);
        segNr[k] = dy / len;
        segNy[k] = -dr / len;
        along[k + 1] = along[k] + len;
    }
    auto normalAt = [&](std::size_t point, std::size_t seg) {
        const bool smooth = !profile[point].sharp && point > 0 && point + 1 < n;
        double nr = segNr[seg], ny = segNy[seg];
        if (smooth) {
            const std::size_t other = point == seg ? seg - 1 : seg + 1;
            nr += segNr[other];
            ny += segNy[other];
        }
        return std::pair{nr, ny};
    };
    for (std::size_t k = 0; k + 1 < n; ++k) {
        if (std::hypot(profile[k + 1].r - profile[k].r, profile[k + 1].y - profile[k].y) < 1e-9) {
            continue; // a repeated point only marks a crease
        }
        const int base = static_cast<int>(s.vertices.size());
        for (int j = 0; j <= segments; ++j) {
            const double t = 2.0 * kPi * j / segments;
            const double sn = std::sin(t), cs = std::cos(t);
            for (std::size_t end = 0; end < 2; ++end) {
                const ProfilePoint& p = profile[k + end];
                auto [nr, ny] = normalAt(k + end, k);
                s.Add({p.r * sn, p.y, p.r * cs}, {nr * sn, ny, nr * cs}, static_cast<double>(j) / segments,
                      along[k + end] / along[n - 1]);
            }
        }
        for (int j = 0; j < segments; ++j) {
            const int a = base + 2 * j, b = a + 1, c = a + 3, d = a + 2;
            s.Quad(profile[k].slot, a, d, c, b);
        }
    }
    return s;
}

// ---- rounded boxes: a subdivided cube pulled onto a box with rounded edges ----

Shape RoundedBox(std::string name, double radius) {
    Shape s(std::move(name));
    // Grid lines spread so the rounded band gets even angular steps and the flat middle one cell.
    std::vector<double> coords;
    constexpr int kBand = 5;
    for (int i = 0; i <= kBand; ++i) {
        const double a = (45.0 - 45.0 * i / kBand) * kPi / 180.0;
        coords.push_back(-0.5 + radius - radius * std::tan(a));
    }
    for (int i = kBand; i >= 0; --i) {
        coords.push_back(-coords[static_cast<std::size_t>(i)]);
    }
    const double inner = 0.5 - radius;
    struct Face {
        V3 n, right, up;
    };
    const Face faces[] = {
        {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}}, {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
    };
    const int side = static_cast<int>(coords.size());
    for (const Face& f : faces) {
        const int base = static_cast<int>(s.vertices.size());
        for (int r = 0; r < side; ++r) {
            for (int c = 0; c < side; ++c) {
                const V3 p = f.n * 0.5 + f.right * coords[static_cast<std::size_t>(c)] +
                             f.up * coords[static_cast<std::size_t>(r)];
                const V3 q{std::clamp(p.x, -inner, inner), std::clamp(p.y, -inner, inner),
                           std::clamp(p.z, -inner, inner)};
                const V3 d = Normalized(p - q);
                s.Add(q + d * radius, d, coords[static_cast<std::size_t>(c)] + 0.5,
                      coords[static_cast<std::size_t>(r)] + 0.5);
            }
        }
        for (int r = 0; r + 1 < side; ++r) {
            for (int c = 0; c + 1 < side; ++c) {
                const int i = base + r * side + c;
                s.Quad(0, i, i + side, i + side + 1, i + 1);
            }
        }
    }
    return s;
}

// ---- flat extrusions of a polygon that every corner sees from its first point ----

// `outline` runs clockwise seen from above (+Y) in (x, z); `centre` is inside and sees every corner.
Shape Extrude(std::string name, double cx, double cz, const std::vector<std::pair<double, double>>& outline,
              double height) {
    Shape s(std::move(name));
    const std::size_t n = outline.size();
    for (int top = 0; top < 2; ++top) {
        const double y = top ? height : 0.0;
        const V3 normal{0, top ? 1.0 : -1.0, 0};
        const int centre = s.Add({cx, y, cz}, normal, 0.5 + cx, 0.5 + cz);
        for (std::size_t i = 0; i < n; ++i) {
            s.Add({outline[i].first, y, outline[i].second}, normal, 0.5 + outline[i].first, 0.5 + outline[i].second);
        }
        for (std::size_t i = 0; i < n; ++i) {
            const int a = centre + 1 + static_cast<int>(i), b = centre + 1 + static_cast<int>((i + 1) % n);
            if (top) {
                s.Triangle(0, centre, a, b);
            } else {
                s.Triangle(0, centre, b, a);
            }
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        const auto [x0, z0] = outline[i];
        const auto [x1, z1] = outline[(i + 1) % n];
        const V3 normal = Normalized(Cross(V3{0, 1, 0}, V3{x1 - x0, 0, z1 - z0}) * -1.0);
        const int a = s.Add({x0, 0, z0}, normal, 0, 0), b = s.Add({x0, height, z0}, normal, 0, 1),
                  c = s.Add({x1, height, z1}, normal, 1, 1), d = s.Add({x1, 0, z1}, normal, 1, 0);
        s.Quad(0, a, d, c, b);
    }
    return s;
}

// ---- the shapes ----

Shape Puck() {
    Profile p;
    p.push_back({0, 0, false, 0});
    p.push_back({0.44, 0, true, 0});
    Arc(p, 0.44, 0.06, 0.06, -90, 0, 4);
    p.push_back({0.5, 0.36});
    Arc(p, 0.38, 0.36, 0.12, 0, 90, 8);
    p.back().sharp = true;
    p.back().slot = 1;
    p.push_back({0.38, 0.48, true, 1}); // the top plate sits a little proud of the rim
    p.push_back({0.36, 0.5, true, 1});
    p.push_back({0, 0.5, false, 1});
    return Lathe("Puck", p);
}

Shape Barrel() {
    Profile p{{0, 0}, {0.4, 0, true}};
    for (int i = 0; i <= 10; ++i) {
        const double y = 0.02 + 0.96 * i / 10.0;
        const double bulge = std::sin(kPi * (y - 0.02) / 0.96);
        const bool hoop = i == 2 || i == 8;
        p.push_back({0.42 + 0.08 * bulge + (hoop ? 0.015 : 0.0), y, hoop});
    }
    p.push_back({0.42, 1, true});
    p.push_back({0.36, 1, true});
    p.push_back({0.36, 0.97, true});
    p.push_back({0, 0.97});
    return Lathe("Barrel", p);
}

Shape Vase() {
    Profile p{{0, 0}, {0.28, 0, true}, {0.3, 0.03, true}};
    // A round belly narrowing to a neck and a flared lip.
    const double belly[][2] = {{0.4, 0.15}, {0.48, 0.32}, {0.46, 0.48}, {0.34, 0.64},
                               {0.2, 0.78}, {0.17, 0.86}, {0.2, 0.94},  {0.27, 1.0}};
    for (const auto& b : belly) {
        p.push_back({b[0], b[1]});
    }
    p.back().sharp = true;
    p.push_back({0.22, 1.0, true});
    p.push_back({0.15, 0.9});
    p.push_back({0, 0.88});
    return Lathe("Vase", p);
}

Shape Pot() {
    Profile p{{0, 0},         {0.34, 0, true}, {0.44, 0.78, true}, {0.5, 0.8, true},
              {0.5, 1, true}, {0.44, 1, true}, {0.42, 0.92, true}, {0, 0.92}};
    return Lathe("Pot", p);
}

Shape LampShade() {
    Profile p{{0, 0}, {0.5, 0, true}, {0.3, 1, true}, {0, 1}};
    return Lathe("LampShade", p);
}

Shape Coin() {
    Profile p;
    p.push_back({0, -0.04, false, 1});
    p.push_back({0.38, -0.04, true, 1});
    p.push_back({0.4, -0.06, true, 0});
    Arc(p, 0.44, -0.0, 0.06, -90, 90, 10, 0);
    p.push_back({0.4, 0.06, true, 0});
    p.back().slot = 1;
    p.push_back({0.38, 0.04, true, 1});
    p.push_back({0, 0.04, false, 1});
    Shape s = Lathe("Coin", p, 48);
    return s;
}

Shape Ring() {
    Profile p;
    // A circle of radius 0.1 around (0.4, 0), traced so its faces point away from its centre.
    for (int i = 0; i <= 16; ++i) {
        const double a = -90.0 - 360.0 * i / 16.0;
        const double rad = a * kPi / 180.0;
        p.push_back({0.4 + 0.1 * std::cos(rad), 0.1 * std::sin(rad)});
    }
    p.front().sharp = p.back().sharp = false;
    Shape s = Lathe("Ring", p, 32);
    return s;
}

Shape Arrow() {
    // Clockwise from above: up the left side of the shaft, out to the head's barb, the tip, back.
    const std::vector<std::pair<double, double>> outline = {{-0.15, -0.5}, {-0.15, 0.05}, {-0.4, 0.05}, {0, 0.5},
                                                            {0.4, 0.05},   {0.15, 0.05},  {0.15, -0.5}};
    return Extrude("Arrow", 0, 0.1, outline, 0.1);
}

Shape Splat() {
    std::vector<std::pair<double, double>> outline;
    constexpr int kCorners = 48;
    for (int i = 0; i < kCorners; ++i) {
        // Counter-clockwise in the usual x/z sense is clockwise seen from above in this frame.
        const double t = -2.0 * kPi * i / kCorners;
        const double r = 0.4 + 0.06 * std::sin(5 * t + 1) + 0.04 * std::sin(9 * t + 2) + 0.02 * std::sin(17 * t);
        outline.push_back({r * std::cos(t), r * std::sin(t)});
    }
    return Extrude("Splat", 0, 0, outline, 0.02);
}

// ---- output ----

// Empty when every triangle faces the way its corners' normals say.
std::string CheckFronts(const Shape& s) {
    for (std::size_t slot = 0; slot < s.subMeshes.size(); ++slot) {
        const auto& list = s.subMeshes[slot];
        for (std::size_t i = 0; i + 2 < list.size(); i += 3) {
            const Vertex& a = s.vertices[static_cast<std::size_t>(list[i])];
            const Vertex& b = s.vertices[static_cast<std::size_t>(list[i + 1])];
            const Vertex& c = s.vertices[static_cast<std::size_t>(list[i + 2])];
            const V3 face = Cross(b.p - a.p, c.p - a.p);
            if (Dot(face, face) < 1e-16) {
                continue; // a sliver at the axis of a lathe
            }
            if (Dot(face, a.n + b.n + c.n) <= 0) {
                return s.name + ": triangle " + std::to_string(i / 3) + " of slot " + std::to_string(slot) +
                       " faces inwards";
            }
        }
    }
    return {};
}

std::string ToObj(const Shape& s) {
    std::ostringstream out;
    out.precision(5);
    out << std::fixed;
    out << "# " << s.name << ", written by mesh_gen\n";
    for (const Vertex& v : s.vertices) {
        out << "v " << v.p.x << ' ' << v.p.y << ' ' << -v.p.z << '\n';
    }
    for (const Vertex& v : s.vertices) {
        out << "vt " << v.u << ' ' << v.v << '\n';
    }
    for (const Vertex& v : s.vertices) {
        out << "vn " << v.n.x << ' ' << v.n.y << ' ' << -v.n.z << '\n';
    }
    for (std::size_t slot = 0; slot < s.subMeshes.size(); ++slot) {
        out << "usemtl slot" << slot << '\n';
        const auto& list = s.subMeshes[slot];
        for (std::size_t i = 0; i + 2 < list.size(); i += 3) {
            out << 'f';
            for (int corner : {list[i], list[i + 2], list[i + 1]}) {
                const int k = corner + 1;
                out << ' ' << k << '/' << k << '/' << k;
            }
            out << '\n';
        }
    }
    return out.str();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: mesh_gen <output resources dir>\n");
        return 2;
    }
    const std::filesystem::path dir = std::filesystem::path(argv[1]) / "Meshes";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "mesh_gen: cannot create %s: %s\n", dir.string().c_str(), ec.message().c_str());
        return 1;
    }
    const std::vector<Shape> shapes = {RoundedBox("RoundedBox", 0.08),
                                       RoundedBox("SoftBox", 0.22),
                                       Puck(),
                                       Barrel(),
                                       Vase(),
                                       Pot(),
                                       LampShade(),
                                       Coin(),
                                       Ring(),
                                       Arrow(),
                                       Splat()};
    for (const Shape& s : shapes) {
        if (const std::string fault = CheckFronts(s); !fault.empty()) {
            std::fprintf(stderr, "mesh_gen: %s\n", fault.c_str());
            return 1;
        }
        const std::filesystem::path file = dir / (s.name + ".obj");
        // Rewritten only when the bytes change, so an unchanged generator leaves the build up to date.
        const std::string text = ToObj(s);
        if (auto current = eng::ReadAllText(file); current && *current == text) {
            continue;
        }
        if (eng::Result r = eng::WriteAllText(file, text); !r) {
            std::fprintf(stderr, "mesh_gen: %s\n", r.Message().c_str());
            return 1;
        }
    }
    return 0;
}
