#include "platform/render/ui_painter.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/core/scene_object.h"
#include "platform/math/mathf.h"
#include "platform/render/camera.h"
#include "platform/render/sprite_library.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/image.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/rect_mask.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"

namespace eng {

namespace {

// Adds a quad from a local rectangle and its uv rectangle.
void Quad(GeometryBatch& g, const Matrix4x4& m, const Rect& r, const Rect& uv, Color c) {
    auto V = [&](float x, float y, float u, float v) {
        return GeometryVertex{m.MultiplyPoint3x4({x, y, 0}), {u, v}, c};
    };
    g.AddQuad(V(r.XMin(), r.YMin(), uv.XMin(), uv.YMin()), V(r.XMin(), r.YMax(), uv.XMin(), uv.YMax()),
              V(r.XMax(), r.YMax(), uv.XMax(), uv.YMax()), V(r.XMax(), r.YMin(), uv.XMax(), uv.YMin()));
}

Vector2 UvAt(const Rect& r, const Rect& uv, Vector2 p) {
    float tx = r.width != 0 ? (p.x - r.x) / r.width : 0;
    float ty = r.height != 0 ? (p.y - r.y) / r.height : 0;
    return {uv.x + tx * uv.width, uv.y + ty * uv.height};
}

Rect PreserveAspect(const Rect& r, Vector2 spriteSize) {
    if (spriteSize.x <= 0 || spriteSize.y <= 0 || r.width <= 0 || r.height <= 0) {
        return r;
    }
    float aspect = spriteSize.x / spriteSize.y;
    if (r.width / r.height > aspect) {
        float w = r.height * aspect;
        return {r.x + (r.width - w) * 0.5f, r.y, w, r.height};
    }
    float h = r.width / aspect;
    return {r.x, r.y + (r.height - h) * 0.5f, r.width, h};
}

void Sliced(GeometryBatch& g, const Matrix4x4& m, const Rect& r, const Sprite& s, Color c, bool fillCenter) {
    Vector2 px = s.Size();
    // Borders in canvas units equal texture pixels; they shrink together when the rect is too small.
    float l = s.border.x, b = s.border.y, rr = s.border.z, t = s.border.w;
    float sx = l + rr > r.width && l + rr > 0 ? r.width / (l + rr) : 1.0f;
    float sy = b + t > r.height && b + t > 0 ? r.height / (b + t) : 1.0f;
    const float xs[4] = {r.XMin(), r.XMin() + l * sx, r.XMax() - rr * sx, r.XMax()};
    const float ys[4] = {r.YMin(), r.YMin() + b * sy, r.YMax() - t * sy, r.YMax()};
    const float us[4] = {s.uv.XMin(), s.uv.XMin() + (px.x > 0 ? l / px.x : 0) * s.uv.width,
                         s.uv.XMax() - (px.x > 0 ? rr / px.x : 0) * s.uv.width, s.uv.XMax()};
    const float vs[4] = {s.uv.YMin(), s.uv.YMin() + (px.y > 0 ? b / px.y : 0) * s.uv.height,
                         s.uv.YMax() - (px.y > 0 ? t / px.y : 0) * s.uv.height, s.uv.YMax()};
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            if (i == 1 && j == 1 && !fillCenter) {
                continue;
            }
            if (xs[i + 1] - xs[i] <= 0 || ys[j + 1] - ys[j] <= 0) {
                continue;
            }
            Quad(g, m, Rect::MinMaxRect(xs[i], ys[j], xs[i + 1], ys[j + 1]),
                 Rect::MinMaxRect(us[i], vs[j], us[i + 1], vs[j + 1]), c);
        }
    }
}

Vector2 Rotate(Vector2 v, float degrees) {
    float a = degrees * Mathf::Deg2Rad;
    float cs = std::cos(a), sn = std::sin(a);
    return {v.x * cs - v.y * sn, v.x * sn + v.y * cs};
}

// Where the ray from `c` along `d` leaves the rectangle (c inside or on its boundary).
Vector2 RayToEdge(const Rect& r, Vector2 c, Vector2 d) {
    float t = Mathf::Infinity;
    if (d.x > 1e-6f) {
        t = std::min(t, (r.XMax() - c.x) / d.x);
    } else if (d.x < -1e-6f) {
        t = std::min(t, (r.XMin() - c.x) / d.x);
    }
    if (d.y > 1e-6f) {
        t = std::min(t, (r.YMax() - c.y) / d.y);
    } else if (d.y < -1e-6f) {
        t = std::min(t, (r.YMin() - c.y) / d.y);
    }
    if (!std::isfinite(t)) {
        t = 0;
    }
    return c + d * std::max(t, 0.0f);
}

void RadialFill(GeometryBatch& g, const Matrix4x4& m, const Rect& r, const Rect& uv, Color c, FillMethod method,
                int origin, float amount, bool clockwise) {
    float total = 360;
    Vector2 center = r.Center();
    Vector2 start;
    if (method == FillMethod::Radial360) {
        const Vector2 dirs[4] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}}; // bottom, right, top, left
        start = dirs[origin];
    } else if (method == FillMethod::Radial180) {
        total = 180;
        const Vector2 centers[4] = {
            {center.x, r.YMin()}, {r.XMin(), center.y}, {center.x, r.YMax()}, {r.XMax(), center.y}};
        const Vector2 inward[4] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
        center = centers[origin];
        start = Rotate(inward[origin], clockwise ? 90.0f : -90.0f);
    } else {
        total = 90;
        const Vector2 corners[4] = {
            {r.XMin(), r.YMin()}, {r.XMin(), r.YMax()}, {r.XMax(), r.YMax()}, {r.XMax(), r.YMin()}};
        const Vector2 inward[4] = {{1, 1}, {1, -1}, {-1, -1}, {-1, 1}};
        center = corners[origin];
        start = Rotate(inward[origin].Normalized(), clockwise ? 45.0f : -45.0f);
    }
    const float sign = clockwise ? -1.0f : 1.0f; // positive angles turn counter-clockwise
    const float sweep = Mathf::Clamp01(amount) * total;
    if (sweep <= 0) {
        return;
    }
    // The boundary is straight between corners, so the fan needs only the start, the end and the
    // corners swept over.
    std::vector<float> cuts{0, sweep};
    const Vector2 rc[4] = {{r.XMin(), r.YMin()}, {r.XMin(), r.YMax()}, {r.XMax(), r.YMax()}, {r.XMax(), r.YMin()}};
    for (Vector2 corner : rc) {
        Vector2 d = corner - center;
        if (d.SqrMagnitude() < 1e-8f) {
            continue;
        }
        float a = Vector2::SignedAngle(start, d) * sign;
        if (a < 0) {
            a += 360;
        }
        if (a > 0 && a < sweep) {
            cuts.push_back(a);
        }
    }
    std::sort(cuts.begin(), cuts.end());
    auto V = [&](Vector2 p) { return GeometryVertex{m.MultiplyPoint3x4({p.x, p.y, 0}), UvAt(r, uv, p), c}; };
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
        Vector2 a = RayToEdge(r, center, Rotate(start, cuts[i] * sign));
        Vector2 b = RayToEdge(r, center, Rotate(start, cuts[i + 1] * sign));
        auto base = static_cast<std::uint32_t>(g.vertices.size());
        g.vertices.insert(g.vertices.end(), {V(center), V(a), V(b)});
        g.indices.insert(g.indices.end(), {base, base + 1, base + 2});
    }
}

void Filled(GeometryBatch& g, const Matrix4x4& m, const Rect& r, const Rect& uv, Color c, const Image& img) {
    const float amount = Mathf::Clamp01(img.FillAmount());
    if (amount <= 0) {
        return;
    }
    switch (img.FillMethod()) {
    case FillMethod::Horizontal: {
        float w = r.width * amount;
        Rect part = img.FillOrigin() == 1 ? Rect{r.XMax() - w, r.y, w, r.height} : Rect{r.x, r.y, w, r.height};
        Vector2 a = UvAt(r, uv, part.Min()), b = UvAt(r, uv, part.Max());
        Quad(g, m, part, Rect::MinMaxRect(a.x, a.y, b.x, b.y), c);
        break;
    }
    case FillMethod::Vertical: {
        float h = r.height * amount;
        Rect part = img.FillOrigin() == 1 ? Rect{r.x, r.YMax() - h, r.width, h} : Rect{r.x, r.y, r.width, h};
        Vector2 a = UvAt(r, uv, part.Min()), b = UvAt(r, uv, part.Max());
        Quad(g, m, part, Rect::MinMaxRect(a.x, a.y, b.x, b.y), c);
        break;
    }
    default:
        RadialFill(g, m, r, uv, c, img.FillMethod(), img.FillOrigin(), amount, img.FillClockwise());
        break;
    }
}

TextAlignH AlignH(TextAnchor a) {
    switch (a) {
    case TextAnchor::UpperCenter:
    case TextAnchor::MiddleCenter:
    case TextAnchor::LowerCenter:
        return TextAlignH::Center;
    case TextAnchor::UpperRight:
    case TextAnchor::MiddleRight:
    case TextAnchor::LowerRight:
        return TextAlignH::Right;
    default:
        return TextAlignH::Left;
    }
}

TextAlignV AlignV(TextAnchor a) {
    switch (a) {
    case TextAnchor::MiddleLeft:
    case TextAnchor::MiddleCenter:
    case TextAnchor::MiddleRight:
        return TextAlignV::Middle;
    case TextAnchor::LowerLeft:
    case TextAnchor::LowerCenter:
    case TextAnchor::LowerRight:
        return TextAlignV::Bottom;
    default:
        return TextAlignV::Top;
    }
}

GeometryBatch& BatchFor(std::vector<DrawItem>& out, const DrawState& state, const std::optional<Rect>& clip,
                        std::size_t firstOwn) {
    if (out.size() > firstOwn) {
        if (auto* g = std::get_if<GeometryBatch>(&out.back()); g != nullptr && g->state == state && g->clip == clip) {
            return *g;
        }
    }
    GeometryBatch g;
    g.state = state;
    g.clip = clip;
    out.emplace_back(std::move(g));
    return std::get<GeometryBatch>(out.back());
}

} // namespace

UiPainter::UiPainter(RenderSystem& renderer) : renderer_(renderer) {
    renderer_.AddPainter(this);
    TextMeasurer::SetCurrent(&measurer_);
    Canvas::SetDefaultCameraResolver([]() -> Component* { return Camera::Main(); });
}

UiPainter::~UiPainter() {
    renderer_.RemovePainter(this);
    TextMeasurer::SetCurrent(nullptr);
    Canvas::SetDefaultCameraResolver(nullptr);
}

void UiPainter::PaintWorld(const CameraView& view, std::vector<DrawItem>& out) {
    Paint(Target::Camera, &view, view.targetSize, out);
}

void UiPainter::PaintScreen(Vector2 targetSize, std::vector<DrawItem>& out) {
    Paint(Target::Screen, nullptr, targetSize, out);
}

void UiPainter::Paint(Target target, const CameraView* view, Vector2 targetSize, std::vector<DrawItem>& out) {
    UiSystem* ui = UiSystem::Current();
    if (ui == nullptr) {
        return;
    }
    const std::size_t firstOwn = out.size();
    // Overlay canvases are laid out for the screen; a capture of another size scales them.
    const Vector2 screen = Input::ScreenSize();
    const float sx = screen.x > 0 ? targetSize.x / screen.x : 1.0f;
    const float sy = screen.y > 0 ? targetSize.y / screen.y : 1.0f;
    const Matrix4x4 screenScale = Matrix4x4::Scale({sx, sy, 1});
    for (const UiDrawItem& item : ui->DrawList()) {
        Graphic* g = item.graphic.Get();
        Canvas* canvas = item.canvas.Get();
        if (g == nullptr || canvas == nullptr || !g->IsActiveAndEnabled() || !canvas->IsActiveAndEnabled()) {
            continue;
        }
        const bool onScreen =
            canvas->RenderMode() == RenderMode::ScreenSpaceOverlay ||
            (canvas->RenderMode() == RenderMode::ScreenSpaceCamera && canvas->EventCamera() == nullptr);
        if ((target == Target::Screen) != onScreen) {
            continue;
        }
        if (target == Target::Camera) {
            const auto* cam = dynamic_cast<const Camera*>(canvas->EventCamera());
            if (canvas->RenderMode() == RenderMode::ScreenSpaceCamera && cam != view->camera) {
                continue;
            }
            if (canvas->RenderMode() == RenderMode::WorldSpace && cam != nullptr && cam != view->camera) {
                // A world canvas with its own camera is still seen by the others that see its layer.
                if (!view->camera->cullingMask.Contains(canvas->SceneObject().Layer())) {
                    continue;
                }
            }
            if (!view->camera->cullingMask.Contains(g->SceneObject().Layer())) {
                continue;
            }
        }
        // Clip by the rect masks above, as a screen rectangle.
        std::optional<Rect> clip;
        for (const SceneObject* o = &g->SceneObject(); o != nullptr; o = o->Parent()) {
            auto* mask = o->GetComponent<RectMask>();
            auto* rt = o->GetComponent<RectTransform>();
            if (mask == nullptr || !mask->IsActiveAndEnabled() || rt == nullptr) {
                continue;
            }
            auto corners = rt->GetWorldCorners();
            float x0 = Mathf::Infinity, y0 = Mathf::Infinity, x1 = -Mathf::Infinity, y1 = -Mathf::Infinity;
            for (const Vector3& c : corners) {
                Vector3 p =
                    target == Target::Screen ? screenScale.MultiplyPoint3x4(c) : view->camera->WorldToScreenPoint(c);
                x0 = std::min(x0, p.x);
                y0 = std::min(y0, p.y);
                x1 = std::max(x1, p.x);
                y1 = std::max(y1, p.y);
            }
            Rect r = Rect::MinMaxRect(x0, y0, x1, y1);
            if (clip) {
                r = Rect::MinMaxRect(std::max(r.XMin(), clip->XMin()), std::max(r.YMin(), clip->YMin()),
                                     std::max(std::max(r.XMin(), clip->XMin()), std::min(r.XMax(), clip->XMax())),
                                     std::max(std::max(r.YMin(), clip->YMin()), std::min(r.YMax(), clip->YMax())));
            }
            clip = r;
        }
        const Matrix4x4& local = g->Transform().LocalToWorldMatrix();
        const Matrix4x4 toTarget = target == Target::Screen ? screenScale * local : local;
        // Pixels per canvas unit, for sharp text.
        float pixelScale = 1;
        if (target == Target::Screen) {
            pixelScale = g->Transform().LossyScale().y * sy;
        } else {
            Vector3 p = g->Transform().Position();
            float dist = std::max(Vector3::Distance(p, view->position), 0.01f);
            float fov = view->camera->fieldOfView * Mathf::Deg2Rad;
            pixelScale = g->Transform().LossyScale().y * targetSize.y / (2.0f * dist * std::tan(fov * 0.5f));
        }
        AddGraphic(*g, toTarget, clip, std::max(pixelScale, 0.05f), target == Target::Camera, firstOwn, out);
    }
}

void UiPainter::AddGraphic(Graphic& g, const Matrix4x4& toTarget, const std::optional<Rect>& clip, float pixelScale,
                           bool inWorld, std::size_t floor, std::vector<DrawItem>& out) {
    RectTransform* rt = g.RectTransform();
    if (rt == nullptr) {
        return;
    }
    const Color color = g.DrawColor();
    if (color.a <= 0.0f) {
        return; // hidden by a canvas group (or fully transparent)
    }
    const Rect r = rt->Rect();
    DrawState state;
    state.shader = ShaderKind::Transparent;
    // In the world, walls in front hide a canvas (health bars); canvases never write depth.
    state.depthTest = inWorld;
    state.depthWrite = false;
    state.cull = false;
    if (g.HasOwnMesh()) {
        const std::vector<UiVertex>& quads = g.OwnMesh();
        if (quads.size() < 4) {
            return;
        }
        std::shared_ptr<Sprite> sprite = SpriteLibrary::Get(g.OwnMeshTexture().path);
        state.texture = sprite && sprite->texture != Texture2D::White() ? sprite->texture.get() : nullptr;
        GeometryBatch& b = BatchFor(out, state, clip, floor);
        auto V = [&](const UiVertex& v) {
            return GeometryVertex{toTarget.MultiplyPoint3x4(v.position), v.uv, v.color};
        };
        for (std::size_t i = 0; i + 3 < quads.size(); i += 4) {
            b.AddQuad(V(quads[i]), V(quads[i + 1]), V(quads[i + 2]), V(quads[i + 3]));
        }
    } else if (auto* img = dynamic_cast<Image*>(&g)) {
        std::shared_ptr<Sprite> sprite = SpriteLibrary::Get(img->Sprite().path);
        Sprite white{nullptr};
        const Sprite& s = sprite ? *sprite : white;
        state.texture = s.texture && s.texture != Texture2D::White() ? s.texture.get() : nullptr;
        if (state.texture == nullptr && color.a >= 1.0f) {
            // Solid and untextured: nothing to blend, which spares the software rasteriser a read
            // of every covered pixel.
            state.shader = ShaderKind::Unlit;
        }
        GeometryBatch& b = BatchFor(out, state, clip, floor);
        switch (img->Type()) {
        case ImageType::Simple:
            Quad(b, toTarget, img->PreserveAspect() ? PreserveAspect(r, s.Size()) : r, s.uv, color);
            break;
        case ImageType::Sliced:
            Sliced(b, toTarget, r, s, color, img->FillCenter());
            break;
        case ImageType::Filled:
            Filled(b, toTarget, img->PreserveAspect() ? PreserveAspect(r, s.Size()) : r, s.uv, color, *img);
            break;
        }
    } else if (auto* raw = dynamic_cast<RawImage*>(&g)) {
        std::shared_ptr<Sprite> sprite = SpriteLibrary::Get(raw->Texture().path);
        state.texture = sprite && sprite->texture != Texture2D::White() ? sprite->texture.get() : nullptr;
        GeometryBatch& b = BatchFor(out, state, clip, floor);
        Quad(b, toTarget, r, raw->UvRect(), color);
    } else if (auto* text = dynamic_cast<Text*>(&g)) {
        std::shared_ptr<Font> font = SpriteLibrary::GetFont(text->Font().path);
        if (!font || text->GetText().empty()) {
            return;
        }
        TextLayoutSettings s;
        s.fontSize = static_cast<float>(text->FontSize());
        s.lineSpacing = text->LineSpacing();
        s.wrapWidth = text->HorizontalOverflow() == HorizontalWrapMode::Wrap ? r.width + 1e-3f : Mathf::Infinity;
        s.boxSize = r.Size();
        s.truncate = text->VerticalOverflow() == VerticalWrapMode::Truncate;
        s.alignH = AlignH(text->Alignment());
        s.alignV = AlignV(text->Alignment());
        s.pixelScale = pixelScale;
        TextLayout layout = font->Layout(text->GetText(), s);
        state.texture = font->Atlas().get();
        GeometryBatch& b = BatchFor(out, state, clip, floor);
        for (const PlacedGlyph& pg : layout.glyphs) {
            Rect gr{r.x + pg.rect.x, r.y + pg.rect.y, pg.rect.width, pg.rect.height};
            Quad(b, toTarget, gr, pg.uv, color);
        }
    }
}

} // namespace eng
