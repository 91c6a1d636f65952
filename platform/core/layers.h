#pragma once
// The 32 physics and rendering layers, by index and by name.
// Layers 0-7 carry fixed engine names; the game names the others at start-up.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace eng {

class Layers {
public:
    static constexpr int kCount = 32;
    static constexpr int Default = 0;
    static constexpr int TransparentFX = 1;
    static constexpr int IgnoreRaycast = 2;
    static constexpr int Water = 4;
    static constexpr int UI = 5;

    // -1 for an unknown name.
    static int NameToLayer(std::string_view name);
    // Empty for an unnamed layer or an index outside [0, 32).
    static std::string LayerToName(int layer);
    // Names layers 8..31; returns false for a fixed or out-of-range index.
    static bool SetName(int layer, std::string_view name);
    // Bit mask of the named layers; unknown names add nothing.
    static std::uint32_t GetMask(std::initializer_list<std::string_view> names);
    static void ResetForTests();
};

// A set of layers as a bit mask (bit i = layer i).
struct LayerMask {
    std::uint32_t value = 0xFFFFFFFFu;
    static LayerMask Everything() { return {0xFFFFFFFFu}; }
    static LayerMask Nothing() { return {0}; }
    static LayerMask Of(int layer) { return {layer >= 0 && layer < 32 ? (1u << layer) : 0u}; }
    bool Contains(int layer) const { return layer >= 0 && layer < 32 && ((value >> layer) & 1u) != 0; }
};

} // namespace eng
