#pragma once
// Which pairs of the 32 layers collide. Symmetric; every pair collides until told otherwise.
//
// Data form (a JSON object; layers by name or by index, names resolved through Layers, so the game
// must name its layers before loading):
//     {"ignore": [["Player", "Enemy"], ["Money", 9]]}
// Triggers obey the matrix as solids do; queries ignore it and use their own layer mask.

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/base/result.h"
#include "platform/data/json_value.h"

namespace eng {

class CollisionMatrix {
public:
    CollisionMatrix() { rows_.fill(0xFFFFFFFFu); }

    bool ShouldCollide(int a, int b) const;
    void SetCollision(int a, int b, bool collide);
    // Bit i set when `layer` collides with layer i; 0 for an index outside [0, 32).
    std::uint32_t Row(int layer) const { return layer >= 0 && layer < 32 ? rows_[layer] : 0u; }

    static ResultOf<CollisionMatrix> FromJson(const json::Value& value);
    static ResultOf<CollisionMatrix> Parse(std::string_view text);

    friend bool operator==(const CollisionMatrix&, const CollisionMatrix&) = default;

private:
    std::array<std::uint32_t, 32> rows_{};
};

} // namespace eng
