#pragma once
// The physics layers and object tags of the gameplay code. Layer numbers are looked up by name in
// the engine's layer table on first use (after the table exists); a name the table does not know is a
// content error and throws std::logic_error rather than turning into an empty mask.

#include <string_view>

namespace Orra {

struct PhysicsLayer {
    static int Default();
    static int Obstacle();
    static int Player();
    static int Shredded(); // dirty pieces the vacuum can take
    static int Money();    // coins ready to be collected
    static int Enemy();
    static int Bullet();
    // Names the game's layers in the engine's table (Obstacle 8, Player 9, Shredded 10, Money 11,
    // Enemy 12, Bullet 13); templates name layers, so this runs before any of them loads.
    static void NameLayers();
    // 1 << layer.
    static int Mask(int layer) { return 1 << layer; }
};

struct Tags {
    static constexpr std::string_view PLAYER = "Player";
    static constexpr std::string_view Key = "key";
    static constexpr std::string_view Door = "door";
};

} // namespace Orra
