#pragma once
// Text alignment for the reading direction: right-to-left languages read from the right edge.

#include <type_traits>

#include "platform/ui/text.h"

namespace Torvik::TextEx {

// With `rtl`, the left alignments become the matching right ones; without it, the right ones become
// the matching left ones. Centred alignments never change.
eng::TextAnchor FitAlignment(eng::TextAnchor alignment, bool rtl);
// Applies the rule to the text's alignment. Returns `text`.
eng::Text* FitAlignment(eng::Text* text, bool rtl);

// Horizontal alignments of three-dimensional text meshes (Left, Center, Right).
template <class E>
concept HorizontalAlignment = std::is_enum_v<E> && requires {
    E::Left;
    E::Center;
    E::Right;
};

// The same rule for a horizontal alignment: Left and Right swap towards the reading direction.
template <HorizontalAlignment E>
E FitAlignment(E alignment, bool rtl) {
    if (rtl && alignment == E::Left) {
        return E::Right;
    }
    if (!rtl && alignment == E::Right) {
        return E::Left;
    }
    return alignment;
}

// A text mesh: any object whose public `alignment` field is a horizontal alignment. Returns `mesh`.
template <class Mesh>
requires HorizontalAlignment<std::remove_cvref_t<decltype(std::declval<Mesh&>().alignment)>> Mesh*
FitAlignment(Mesh* mesh, bool rtl) {
    if (mesh != nullptr) {
        mesh->alignment = FitAlignment(mesh->alignment, rtl);
    }
    return mesh;
}

} // namespace Torvik::TextEx
