#include "platform/render/gl_render_backend.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include <GLES3/gl3.h>

#include "platform/base/log.h"

namespace eng {

namespace {

// Vertex layout of uploaded meshes: position, normal, uv, colour.
constexpr int kMeshFloats = 12;
// Instance layout: model matrix columns, colour.
constexpr int kInstanceFloats = 20;

// The attribute-pointer calls take a byte offset into the bound buffer disguised as a pointer; the
// pointer is never dereferenced on this side, so the integer-to-pointer cast is what the interface asks for.
const void* BufferOffset(std::size_t bytes) {
    return reinterpret_cast<const void*>(bytes); // NOLINT(performance-no-int-to-ptr): a buffer offset, not an address
}

// Programs are compiled per feature set rather than branching on uniforms: the software
// rasteriser runs both sides of a uniform branch for every fragment (texture fetch and all), and it
// interpolates every varying a program declares. Each variant declares only what it uses.
enum Feature : unsigned {
    kTextured = 1u << 0,
    kAlphaOnly = 1u << 1, // texture alpha is coverage, rgb ignored (glyph atlases)
    kLit = 1u << 2,
    kFade = 1u << 3, // alpha fades along the raw uv's v (view cones)
};
constexpr unsigned kFeatureCombinations = 16;

std::string FeatureDefines(unsigned features) {
    std::string d;
    if ((features & kTextured) != 0) {
        d += "#define TEXTURED 1\n";
        if ((features & kAlphaOnly) != 0) {
            d += "#define ALPHA_ONLY 1\n";
        }
    }
    if ((features & kLit) != 0) {
        d += "#define LIT 1\n";
    }
    if ((features & kFade) != 0) {
        d += "#define FADE 1\n";
    }
    return d;
}

const char* const kMeshVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_color;
layout(location = 4) in vec4 i_model0;
layout(location = 5) in vec4 i_model1;
layout(location = 6) in vec4 i_model2;
layout(location = 7) in vec4 i_model3;
layout(location = 8) in vec4 i_color;
uniform mat4 u_viewProjection;
#ifdef TEXTURED
uniform vec4 u_tilingOffset;
out vec2 v_uv;
#endif
#ifdef LIT
out vec3 v_normal;
#endif
#ifdef FADE
out float v_fadeV;
#endif
out vec4 v_color;
void main() {
    mat4 model = mat4(i_model0, i_model1, i_model2, i_model3);
    gl_Position = u_viewProjection * (model * vec4(a_position, 1.0));
#ifdef LIT
    v_normal = mat3(model) * a_normal;
#endif
#ifdef TEXTURED
    v_uv = a_uv * u_tilingOffset.xy + u_tilingOffset.zw;
#endif
#ifdef FADE
    v_fadeV = a_uv.y;
#endif
    v_color = a_color * i_color;
}
)";

const char* const kGeometryVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_color;
uniform mat4 u_viewProjection;
#ifdef TEXTURED
uniform vec4 u_tilingOffset;
out vec2 v_uv;
#endif
#ifdef LIT
out vec3 v_normal;
#endif
#ifdef FADE
out float v_fadeV;
#endif
out vec4 v_color;
void main() {
    gl_Position = u_viewProjection * vec4(a_position, 1.0);
#ifdef LIT
    v_normal = vec3(0.0, 1.0, 0.0);
#endif
#ifdef TEXTURED
    v_uv = a_uv * u_tilingOffset.xy + u_tilingOffset.zw;
#endif
#ifdef FADE
    v_fadeV = a_uv.y;
#endif
    v_color = a_color;
}
)";

const char* const kFragment = R"(
#ifdef TEXTURED
uniform sampler2D u_texture;
in vec2 v_uv;
#endif
#ifdef LIT
uniform vec3 u_lightDirection;
uniform vec3 u_lightColor;
uniform vec3 u_ambient;
in vec3 v_normal;
#endif
#ifdef FADE
uniform float u_fadePower;
in float v_fadeV;
#endif
in vec4 v_color;
out vec4 o_color;
void main() {
    vec4 c = v_color;
#ifdef TEXTURED
#ifdef ALPHA_ONLY
    c.a *= texture(u_texture, v_uv).a;
#else
    c *= texture(u_texture, v_uv);
#endif
#endif
#ifdef LIT
    vec3 n = normalize(v_normal);
    float diffuse = max(dot(n, -u_lightDirection), 0.0);
    c.rgb *= u_ambient + u_lightColor * diffuse;
#endif
#ifdef FADE
    c.a *= pow(clamp(1.0 - v_fadeV, 0.0, 1.0), u_fadePower);
#endif
    o_color = c;
}
)";

struct Program {
    GLuint id = 0;
    GLint viewProjection = -1, tilingOffset = -1, texture = -1, fadePower = -1, lightDirection = -1, lightColor = -1,
          ambient = -1;
    // The pass whose uniforms were last set on this program.
    std::uint64_t passSerial = 0;
};

GLuint Compile(GLenum type, const std::string& source) {
    GLuint s = glCreateShader(type);
    const char* src = source.c_str();
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (ok == 0) {
        char log[2048];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        Log::Error(std::string("GL shader compile failed: ") + log);
    }
    return s;
}

Program Link(const std::string& header, const char* vertex, const char* fragment) {
    Program p;
    GLuint vs = Compile(GL_VERTEX_SHADER, header + vertex);
    GLuint fs = Compile(GL_FRAGMENT_SHADER, header + fragment);
    p.id = glCreateProgram();
    glAttachShader(p.id, vs);
    glAttachShader(p.id, fs);
    glLinkProgram(p.id);
    GLint ok = 0;
    glGetProgramiv(p.id, GL_LINK_STATUS, &ok);
    if (ok == 0) {
        char log[2048];
        glGetProgramInfoLog(p.id, sizeof log, nullptr, log);
        Log::Error(std::string("GL program link failed: ") + log);
    }
    glDeleteShader(vs);
    glDeleteShader(fs);
    p.viewProjection = glGetUniformLocation(p.id, "u_viewProjection");
    p.tilingOffset = glGetUniformLocation(p.id, "u_tilingOffset");
    p.texture = glGetUniformLocation(p.id, "u_texture");
    p.fadePower = glGetUniformLocation(p.id, "u_fadePower");
    p.lightDirection = glGetUniformLocation(p.id, "u_lightDirection");
    p.lightColor = glGetUniformLocation(p.id, "u_lightColor");
    p.ambient = glGetUniformLocation(p.id, "u_ambient");
    return p;
}

unsigned FeaturesOf(const DrawState& s) {
    unsigned f = 0;
    if (s.texture != nullptr) {
        f |= kTextured;
        if (s.alphaOnlyTexture) {
            f |= kAlphaOnly;
        }
    }
    if (ShaderIsLit(s.shader)) {
        f |= kLit;
    }
    if (s.shader == ShaderKind::Cone) {
        f |= kFade;
    }
    return f;
}

struct GpuMesh {
    std::uint64_t version = 0;
    GLuint vao = 0, vbo = 0;
    std::vector<GLuint> ibos;
    std::vector<GLsizei> counts;
};

struct GpuTexture {
    std::uint64_t version = 0;
    GLuint id = 0;
};

} // namespace

struct GlRenderBackend::Impl {
    // Variants by vertex source (0: instanced meshes, 1: prebuilt geometry) and feature bits,
    // linked the first time a draw asks for them.
    Program programs[2][kFeatureCombinations];
    std::string header;
    GLuint instanceVbo = 0;
    GLuint geometryVao = 0, geometryVbo = 0, geometryIbo = 0;
    GLuint whiteTexture = 0;
    std::unordered_map<std::uint64_t, GpuMesh> meshes;
    std::unordered_map<std::uint64_t, GpuTexture> textures;
    std::vector<float> scratch;
    // Offscreen target for captures, kept while the size stays.
    GLuint fbo = 0, colorRb = 0, depthRb = 0;
    int fboWidth = 0, fboHeight = 0;
    RenderStats* stats = nullptr;
    // Current GL state, to skip redundant calls; `known` is false until the first draw of a frame
    // sets everything.
    const Program* bound = nullptr;
    bool known = false;
    BlendMode blend = BlendMode::Opaque;
    bool depthTest = false, depthWrite = false, cull = false;
    GLint scissor[4] = {0, 0, 0, 0};
    GLuint boundTexture = 0;
    // Per-pass uniforms, set on a program the first time it is used in the pass.
    std::uint64_t passSerial = 0;
    Matrix4x4 viewProjection;
    Vector3 lightDirection;
    LightData light;

    void Init(bool es) {
        header = es ? "#version 300 es\nprecision highp float;\n" : "#version 330 core\n";
        glGenBuffers(1, &instanceVbo);
        glGenVertexArrays(1, &geometryVao);
        glGenBuffers(1, &geometryVbo);
        glGenBuffers(1, &geometryIbo);
        glBindVertexArray(geometryVao);
        glBindBuffer(GL_ARRAY_BUFFER, geometryVbo);
        constexpr GLsizei stride = sizeof(GeometryVertex);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, BufferOffset(offsetof(GeometryVertex, position)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, BufferOffset(offsetof(GeometryVertex, uv)));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, BufferOffset(offsetof(GeometryVertex, color)));
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, geometryIbo);
        glBindVertexArray(0);
        const std::uint8_t white[4] = {255, 255, 255, 255};
        glGenTextures(1, &whiteTexture);
        glBindTexture(GL_TEXTURE_2D, whiteTexture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }

    void Shutdown() {
        for (auto& [serial, m] : meshes) {
            FreeMesh(m);
        }
        meshes.clear();
        for (auto& [serial, t] : textures) {
            glDeleteTextures(1, &t.id);
        }
        textures.clear();
        glDeleteTextures(1, &whiteTexture);
        glDeleteBuffers(1, &instanceVbo);
        glDeleteBuffers(1, &geometryVbo);
        glDeleteBuffers(1, &geometryIbo);
        glDeleteVertexArrays(1, &geometryVao);
        for (auto& kind : programs) {
            for (Program& p : kind) {
                if (p.id != 0) {
                    glDeleteProgram(p.id);
                }
                p = {};
            }
        }
        DropFbo();
    }

    void DropFbo() {
        if (fbo != 0) {
            glDeleteFramebuffers(1, &fbo);
            glDeleteRenderbuffers(1, &colorRb);
            glDeleteRenderbuffers(1, &depthRb);
        }
        fbo = colorRb = depthRb = 0;
        fboWidth = fboHeight = 0;
    }

    static void FreeMesh(GpuMesh& m) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        if (!m.ibos.empty()) {
            glDeleteBuffers(static_cast<GLsizei>(m.ibos.size()), m.ibos.data());
        }
    }

    void ReleaseFreed() {
        for (std::uint64_t serial : GpuReleaseQueue::TakeMeshes()) {
            if (auto it = meshes.find(serial); it != meshes.end()) {
                FreeMesh(it->second);
                meshes.erase(it);
            }
        }
        for (std::uint64_t serial : GpuReleaseQueue::TakeTextures()) {
            if (auto it = textures.find(serial); it != textures.end()) {
                glDeleteTextures(1, &it->second.id);
                textures.erase(it);
            }
        }
    }

    GpuMesh* Upload(const Mesh& mesh) {
        GpuMesh& g = meshes[mesh.Serial()];
        if (g.version == mesh.Version()) {
            return &g;
        }
        if (Result valid = mesh.Validate(); !valid) {
            Log::Error(valid.Message());
            g.version = mesh.Version();
            g.counts.assign(static_cast<std::size_t>(mesh.SubMeshCount()), 0);
            return &g;
        }
        if (g.vao == 0) {
            glGenVertexArrays(1, &g.vao);
            glGenBuffers(1, &g.vbo);
            glBindVertexArray(g.vao);
            glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
            constexpr GLsizei stride = kMeshFloats * sizeof(float);
            glEnableVertexAttribArray(0);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
            glEnableVertexAttribArray(1);
            glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, BufferOffset(3 * sizeof(float)));
            glEnableVertexAttribArray(2);
            glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, BufferOffset(6 * sizeof(float)));
            glEnableVertexAttribArray(3);
            glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, BufferOffset(8 * sizeof(float)));
            glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
            constexpr GLsizei istride = kInstanceFloats * sizeof(float);
            for (int i = 0; i < 5; ++i) {
                glEnableVertexAttribArray(4 + i);
                glVertexAttribPointer(4 + i, 4, GL_FLOAT, GL_FALSE, istride,
                                      BufferOffset(static_cast<std::size_t>(i) * 4 * sizeof(float)));
                glVertexAttribDivisor(4 + i, 1);
            }
            glBindVertexArray(0);
        }
        const auto& v = mesh.Vertices();
        const auto& n = mesh.Normals();
        const auto& uv = mesh.Uv();
        const auto& c = mesh.Colors();
        scratch.resize(v.size() * kMeshFloats);
        std::vector<Vector3> computed;
        const std::vector<Vector3>* normals = &n;
        if (n.empty()) {
            // No normals given: lit as if facing up (runtime meshes call RecalculateNormals).
            computed.assign(v.size(), Vector3::Up());
            normals = &computed;
        }
        for (std::size_t i = 0; i < v.size(); ++i) {
            float* o = &scratch[i * kMeshFloats];
            o[0] = v[i].x;
            o[1] = v[i].y;
            o[2] = v[i].z;
            const Vector3& nn = (*normals)[i];
            o[3] = nn.x;
            o[4] = nn.y;
            o[5] = nn.z;
            o[6] = uv.empty() ? 0.0f : uv[i].x;
            o[7] = uv.empty() ? 0.0f : uv[i].y;
            Color col = c.empty() ? Color::White() : c[i];
            o[8] = col.r;
            o[9] = col.g;
            o[10] = col.b;
            o[11] = col.a;
        }
        glBindVertexArray(0);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(scratch.size() * sizeof(float)), scratch.data(),
                     GL_DYNAMIC_DRAW);
        const auto subs = static_cast<std::size_t>(mesh.SubMeshCount());
        if (g.ibos.size() < subs) {
            std::size_t old = g.ibos.size();
            g.ibos.resize(subs);
            glGenBuffers(static_cast<GLsizei>(subs - old), g.ibos.data() + old);
        }
        g.counts.assign(subs, 0);
        for (std::size_t s = 0; s < subs; ++s) {
            const auto& idx = mesh.Triangles(static_cast<int>(s));
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibos[s]);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(std::uint32_t)),
                         idx.data(), GL_DYNAMIC_DRAW);
            g.counts[s] = static_cast<GLsizei>(idx.size());
        }
        g.version = mesh.Version();
        ++stats->meshUploads;
        return &g;
    }

    GLuint TextureFor(const Texture2D* t) {
        if (t == nullptr) {
            return whiteTexture;
        }
        GpuTexture& g = textures[t->Serial()];
        if (g.version == t->Version()) {
            return g.id;
        }
        if (g.id == 0) {
            glGenTextures(1, &g.id);
        }
        glBindTexture(GL_TEXTURE_2D, g.id);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->Width(), t->Height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     t->Pixels().data());
        const bool point = t->Settings().filter == FilterMode::Point;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, point ? GL_NEAREST : GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, point ? GL_NEAREST : GL_LINEAR);
        const GLint wrap = t->Settings().wrap == WrapMode2D::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        g.version = t->Version();
        ++stats->textureUploads;
        return g.id;
    }

    Program& ProgramFor(int source, unsigned features) {
        Program& p = programs[source][features];
        if (p.id == 0) {
            p = Link(header + FeatureDefines(features), source == 0 ? kMeshVertex : kGeometryVertex, kFragment);
        }
        if (bound != &p) {
            glUseProgram(p.id);
            bound = &p;
        }
        if (p.passSerial != passSerial) {
            glUniformMatrix4fv(p.viewProjection, 1, GL_FALSE, viewProjection.m);
            if (p.texture >= 0) {
                glUniform1i(p.texture, 0);
            }
            if (p.lightDirection >= 0) {
                glUniform3f(p.lightDirection, lightDirection.x, lightDirection.y, lightDirection.z);
                glUniform3f(p.lightColor, light.color.r, light.color.g, light.color.b);
                glUniform3f(p.ambient, light.ambient.r, light.ambient.g, light.ambient.b);
            }
            p.passSerial = passSerial;
        }
        return p;
    }

    void SetCapability(GLenum cap, bool on, bool& current) {
        if (!known || current != on) {
            if (on) {
                glEnable(cap);
            } else {
                glDisable(cap);
            }
            current = on;
        }
    }

    void SetScissor(const Rect& r) {
        const GLint box[4] = {static_cast<GLint>(std::lround(r.x)), static_cast<GLint>(std::lround(r.y)),
                              static_cast<GLint>(std::lround(r.width)), static_cast<GLint>(std::lround(r.height))};
        if (!std::equal(box, box + 4, scissor)) {
            glScissor(box[0], box[1], box[2], box[3]);
            std::copy_n(box, 4, scissor);
        }
    }

    void ApplyState(int source, const DrawState& s, const Rect& viewport, const std::optional<Rect>& clip) {
        const Program& p = ProgramFor(source, FeaturesOf(s));
        const BlendMode mode = ShaderBlend(s.shader);
        if (!known || mode != blend) {
            switch (mode) {
            case BlendMode::Opaque:
                glDisable(GL_BLEND);
                break;
            case BlendMode::Alpha:
                glEnable(GL_BLEND);
                glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
                break;
            case BlendMode::Additive:
                glEnable(GL_BLEND);
                glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
                break;
            }
            blend = mode;
        }
        SetCapability(GL_DEPTH_TEST, s.depthTest, depthTest);
        SetCapability(GL_CULL_FACE, s.cull, cull);
        if (!known || depthWrite != s.depthWrite) {
            glDepthMask(s.depthWrite ? GL_TRUE : GL_FALSE);
            depthWrite = s.depthWrite;
        }
        known = true;
        Rect sc = viewport;
        if (clip) {
            float x0 = std::max(sc.XMin(), clip->XMin()), y0 = std::max(sc.YMin(), clip->YMin());
            float x1 = std::min(sc.XMax(), clip->XMax()), y1 = std::min(sc.YMax(), clip->YMax());
            sc = Rect::MinMaxRect(x0, y0, std::max(x0, x1), std::max(y0, y1));
        }
        SetScissor(sc);
        if (p.tilingOffset >= 0) {
            glUniform4f(p.tilingOffset, s.tilingOffset.x, s.tilingOffset.y, s.tilingOffset.z, s.tilingOffset.w);
        }
        if (p.fadePower >= 0) {
            glUniform1f(p.fadePower, std::max(s.fadePower, 1e-3f));
        }
        // Untextured variants have no sampler (white would change nothing).
        if (s.texture != nullptr) {
            GLuint id = TextureFor(s.texture);
            if (id != boundTexture) {
                glActiveTexture(GL_TEXTURE0);
                glBindTexture(GL_TEXTURE_2D, id);
                boundTexture = id;
            }
        }
    }

    void Draw(const RenderFrame& frame, int targetWidth, int targetHeight) {
        ReleaseFreed();
        known = false;
        scissor[2] = -1; // unknown until set
        boundTexture = 0;
        bound = nullptr;
        glBindTexture(GL_TEXTURE_2D, 0);
        glDisable(GL_SCISSOR_TEST);
        glDepthMask(GL_TRUE);
        // Frames are built for frame.width x frame.height; scale passes to the target if it differs.
        const float sx = frame.width > 0 ? static_cast<float>(targetWidth) / static_cast<float>(frame.width) : 1.0f;
        const float sy = frame.height > 0 ? static_cast<float>(targetHeight) / static_cast<float>(frame.height) : 1.0f;
        auto viewportOf = [&](const ViewPass& pass) {
            return Rect{pass.viewport.x * sx, pass.viewport.y * sy, pass.viewport.width * sx,
                        pass.viewport.height * sy};
        };
        // The whole target is cleared once, to the first pass's colour when that pass clears all of it
        // anyway (a second full clear would only cost the rasteriser another pass over memory).
        std::size_t firstPass = 0;
        Color clear = frame.clearColor;
        if (!frame.passes.empty() && frame.passes.front().clear == CameraClearFlags::SolidColor) {
            const Rect v = viewportOf(frame.passes.front());
            if (std::lround(v.x) <= 0 && std::lround(v.y) <= 0 && std::lround(v.XMax()) >= targetWidth &&
                std::lround(v.YMax()) >= targetHeight) {
                clear = frame.passes.front().clearColor;
                firstPass = 1;
            }
        }
        glViewport(0, 0, targetWidth, targetHeight);
        glClearColor(clear.r, clear.g, clear.b, clear.a);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_SCISSOR_TEST);
        glFrontFace(GL_CW);
        glCullFace(GL_BACK);
        for (std::size_t i = 0; i < frame.passes.size(); ++i) {
            const ViewPass& pass = frame.passes[i];
            const Rect vp = viewportOf(pass);
            glViewport(static_cast<GLint>(std::lround(vp.x)), static_cast<GLint>(std::lround(vp.y)),
                       static_cast<GLsizei>(std::lround(vp.width)), static_cast<GLsizei>(std::lround(vp.height)));
            if (i >= firstPass && pass.clear != CameraClearFlags::Nothing) {
                SetScissor(vp);
                glDepthMask(GL_TRUE);
                depthWrite = true;
                if (pass.clear == CameraClearFlags::SolidColor) {
                    glClearColor(pass.clearColor.r, pass.clearColor.g, pass.clearColor.b, pass.clearColor.a);
                    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
                } else {
                    glClear(GL_DEPTH_BUFFER_BIT);
                }
            }
            ++passSerial;
            viewProjection = pass.projection * pass.view;
            lightDirection = pass.light.direction.Normalized();
            light = pass.light;
            for (const DrawItem& item : pass.draws) {
                if (const auto* m = std::get_if<MeshBatch>(&item)) {
                    DrawMesh(*m, vp);
                } else {
                    DrawGeometry(std::get<GeometryBatch>(item), vp, sx, sy);
                }
            }
        }
        glBindVertexArray(0);
        glDisable(GL_SCISSOR_TEST);
    }

    void DrawMesh(const MeshBatch& b, const Rect& viewport) {
        if (b.mesh == nullptr || b.instances.empty()) {
            return;
        }
        GpuMesh* g = Upload(*b.mesh);
        if (b.subMesh < 0 || b.subMesh >= static_cast<int>(g->counts.size()) || g->counts[b.subMesh] == 0) {
            return;
        }
        ApplyState(0, b.state, viewport, std::nullopt);
        scratch.resize(b.instances.size() * kInstanceFloats);
        for (std::size_t i = 0; i < b.instances.size(); ++i) {
            float* o = &scratch[i * kInstanceFloats];
            std::copy_n(b.instances[i].model.m, 16, o);
            const Color& c = b.instances[i].color;
            o[16] = c.r;
            o[17] = c.g;
            o[18] = c.b;
            o[19] = c.a;
        }
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(scratch.size() * sizeof(float)), scratch.data(),
                     GL_STREAM_DRAW);
        glBindVertexArray(g->vao);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g->ibos[static_cast<std::size_t>(b.subMesh)]);
        glDrawElementsInstanced(GL_TRIANGLES, g->counts[static_cast<std::size_t>(b.subMesh)], GL_UNSIGNED_INT, nullptr,
                                static_cast<GLsizei>(b.instances.size()));
        ++stats->drawCalls;
        stats->instances += static_cast<int>(b.instances.size());
        stats->triangles += static_cast<std::int64_t>(g->counts[static_cast<std::size_t>(b.subMesh)] / 3) *
                            static_cast<std::int64_t>(b.instances.size());
    }

    void DrawGeometry(const GeometryBatch& b, const Rect& viewport, float sx, float sy) {
        if (b.indices.empty()) {
            return;
        }
        std::optional<Rect> clip;
        if (b.clip) {
            clip = Rect{b.clip->x * sx, b.clip->y * sy, b.clip->width * sx, b.clip->height * sy};
        }
        ApplyState(1, b.state, viewport, clip);
        glBindVertexArray(geometryVao);
        glBindBuffer(GL_ARRAY_BUFFER, geometryVbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(b.vertices.size() * sizeof(GeometryVertex)),
                     b.vertices.data(), GL_STREAM_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(b.indices.size() * sizeof(std::uint32_t)),
                     b.indices.data(), GL_STREAM_DRAW);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.indices.size()), GL_UNSIGNED_INT, nullptr);
        ++stats->drawCalls;
        ++stats->instances;
        stats->triangles += static_cast<std::int64_t>(b.indices.size() / 3);
    }
};

GlRenderBackend::GlRenderBackend(std::unique_ptr<GlSurface> surface, BackendKind kind)
    : surface_(std::move(surface)), kind_(kind), impl_(std::make_unique<Impl>()) {
    surface_->MakeCurrent();
    impl_->stats = &stats_;
    impl_->Init(surface_->Es());
}

GlRenderBackend::~GlRenderBackend() {
    surface_->MakeCurrent();
    impl_->Shutdown();
}

Vector2Int GlRenderBackend::SurfaceSize() const {
    return surface_->DrawableSize();
}

void GlRenderBackend::DrawFrame(const RenderFrame& frame) {
    stats_ = {};
    surface_->MakeCurrent();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    Vector2Int size = surface_->DrawableSize();
    impl_->Draw(frame, size.x, size.y);
    surface_->Swap();
}

ResultOf<Bitmap> GlRenderBackend::DrawToImage(const RenderFrame& frame) {
    stats_ = {};
    if (frame.width <= 0 || frame.height <= 0) {
        return ResultOf<Bitmap>::Fail("Capture size must be positive");
    }
    surface_->MakeCurrent();
    Impl& d = *impl_;
    if (d.fboWidth != frame.width || d.fboHeight != frame.height) {
        d.DropFbo();
        glGenFramebuffers(1, &d.fbo);
        glGenRenderbuffers(1, &d.colorRb);
        glGenRenderbuffers(1, &d.depthRb);
        glBindRenderbuffer(GL_RENDERBUFFER, d.colorRb);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, frame.width, frame.height);
        glBindRenderbuffer(GL_RENDERBUFFER, d.depthRb);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, frame.width, frame.height);
        glBindFramebuffer(GL_FRAMEBUFFER, d.fbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, d.colorRb);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, d.depthRb);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            d.DropFbo();
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            return ResultOf<Bitmap>::Fail("Offscreen target incomplete");
        }
        d.fboWidth = frame.width;
        d.fboHeight = frame.height;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, d.fbo);
    d.Draw(frame, frame.width, frame.height);
    Bitmap img;
    img.width = frame.width;
    img.height = frame.height;
    img.rgba.resize(static_cast<std::size_t>(frame.width) * frame.height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, frame.width, frame.height, GL_RGBA, GL_UNSIGNED_BYTE, img.rgba.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (GLenum err = glGetError(); err != GL_NO_ERROR) {
        Log::Warning("GL error " + std::to_string(err) + " while capturing");
    }
    return img;
}

} // namespace eng
