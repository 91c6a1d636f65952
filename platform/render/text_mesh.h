#pragma once
// Text drawn in the world (floating labels, 3D titles): laid out with the font code and drawn as
// alpha-blended quads in the object's XY plane, facing -Z like a quad.

#include <memory>
#include <string>

#include "platform/render/font.h"
#include "platform/render/renderer.h"

namespace eng {

enum class TextMeshAnchor : std::uint8_t { UpperLeft, UpperCenter, MiddleCenter, LowerCenter, LowerLeft };

class TextMesh final : public Renderer {
public:
    std::string text;
    // World units per em.
    float characterSize = 1;
    float lineSpacing = 1;
    Color color = Color::White();
    TextAlignH alignment = TextAlignH::Center;
    TextMeshAnchor anchor = TextMeshAnchor::MiddleCenter;
    ENG_FIELDS(text, characterSize, lineSpacing, color, alignment, anchor)
    // Null: the default font.
    std::shared_ptr<Font> font;

    void Collect(DrawCollector& out) override;
    // The text's extent in local units.
    Vector2 Size();
};

} // namespace eng
