#include "platform/core/layers.h"

namespace eng {

namespace {
std::array<std::string, Layers::kCount> DefaultNames() {
    std::array<std::string, Layers::kCount> n{};
    n[0] = "Default";
    n[1] = "TransparentFX";
    n[2] = "Ignore Raycast";
    n[4] = "Water";
    n[5] = "UI";
    return n;
}
std::array<std::string, Layers::kCount>& Names() {
    static std::array<std::string, Layers::kCount> names = DefaultNames();
    return names;
}
} // namespace

int Layers::NameToLayer(std::string_view name) {
    if (name.empty()) {
        return -1;
    }
    auto& names = Names();
    for (int i = 0; i < kCount; ++i) {
        if (names[static_cast<std::size_t>(i)] == name) {
            return i;
        }
    }
    return -1;
}

std::string Layers::LayerToName(int layer) {
    if (layer < 0 || layer >= kCount) {
        return {};
    }
    return Names()[static_cast<std::size_t>(layer)];
}

bool Layers::SetName(int layer, std::string_view name) {
    if (layer < 8 || layer >= kCount) {
        return false;
    }
    Names()[static_cast<std::size_t>(layer)] = std::string(name);
    return true;
}

std::uint32_t Layers::GetMask(std::initializer_list<std::string_view> names) {
    std::uint32_t mask = 0;
    for (auto n : names) {
        int l = NameToLayer(n);
        if (l >= 0) {
            mask |= 1u << l;
        }
    }
    return mask;
}

void Layers::ResetForTests() {
    Names() = DefaultNames();
}

} // namespace eng
