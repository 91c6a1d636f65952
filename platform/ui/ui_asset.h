#pragma once
// A picture, font or material named by its resource path ("Sprites/ok"). The renderer loads what the
// path names and may keep what it loaded in `data`, which this layer never looks into.
//
// Written in templates like other assets, {"asset": "Sprites/ok"}; a plain string is read too, and
// null or an empty path means none.

#include <memory>
#include <string>
#include <utility>

#include "platform/data/fields.h"

namespace eng {

struct UiAsset {
    std::string path;
    std::shared_ptr<void> data; // the renderer's own object for `path`; reset when the path changes

    UiAsset() = default;
    UiAsset(std::string p) : path(std::move(p)) {} // NOLINT: implicit, so `SetSprite("Sprites/ok")` reads well
    UiAsset(const char* p) : path(p) {}            // NOLINT: as above
    bool empty() const { return path.empty(); }
    friend bool operator==(const UiAsset& a, const UiAsset& b) { return a.path == b.path && a.data == b.data; }
};

ENG_DECLARE_JSON_TRAITS(UiAsset);

} // namespace eng
