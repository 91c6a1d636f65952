#include "game/config/physics_layer.h"

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string>

#include "platform/core/layers.h"
#include "platform/core/static_reset.h"

namespace Orra {

namespace {

enum Slot : std::size_t { kDefault, kObstacle, kPlayer, kShredded, kMoney, kEnemy, kBullet, kSlotCount };

constexpr std::array<std::string_view, kSlotCount> kNames = {"Default", "Obstacle", "Player", "Shredded",
                                                             "Money",   "Enemy",    "Bullet"};

constexpr int kFirstGameLayer = 8;

// Layer numbers already looked up; -1 until the first use. Forgotten with the other statics, since
// the engine's layer table is rebuilt between tests.
std::array<int, kSlotCount>& Cache() {
    static std::array<int, kSlotCount>* cache = [] {
        auto* c = new std::array<int, kSlotCount>();
        c->fill(-1);
        eng::RegisterStaticReset([c] { c->fill(-1); });
        return c;
    }();
    return *cache;
}

int Resolve(Slot slot) {
    int& layer = Cache()[slot];
    if (layer < 0) {
        const int found = eng::Layers::NameToLayer(kNames[slot]);
        if (found < 0) {
            throw std::logic_error("PhysicsLayer: the layer table has no layer named \"" + std::string(kNames[slot]) +
                                   "\"");
        }
        layer = found;
    }
    return layer;
}

} // namespace

int PhysicsLayer::Default() {
    return Resolve(kDefault);
}
int PhysicsLayer::Obstacle() {
    return Resolve(kObstacle);
}
int PhysicsLayer::Player() {
    return Resolve(kPlayer);
}
int PhysicsLayer::Shredded() {
    return Resolve(kShredded);
}
int PhysicsLayer::Money() {
    return Resolve(kMoney);
}
int PhysicsLayer::Enemy() {
    return Resolve(kEnemy);
}
int PhysicsLayer::Bullet() {
    return Resolve(kBullet);
}

void PhysicsLayer::NameLayers() {
    // Default is the engine's layer 0; the others take the first free slots after its fixed ones.
    for (std::size_t slot = kObstacle; slot < kSlotCount; ++slot) {
        const int layer = kFirstGameLayer + static_cast<int>(slot) - static_cast<int>(kObstacle);
        eng::Layers::SetName(layer, kNames[slot]);
    }
}

} // namespace Orra
