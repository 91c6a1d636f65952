#pragma once
// A shattered body (the cracked copy of an enemy): a root with loose physics pieces below it, which
// Crack bursts apart. The pieces are plain bodies on the `Shredded` layer, so the vacuum takes them as
// dirt; they carry no game component, since the level counts an enemy's pieces through its enemy
// dirt base and a piece that counted itself would count twice.
//
// When the bodies list is empty on Awake it is filled with every body below the root (inactive ones
// included). Main thread only.

#include <vector>

#include "framework/ui/base.h"
#include "game/config/config.h"
#include "platform/core/object.h"
#include "platform/data/fields.h"

namespace eng {
class Rigidbody;
} // namespace eng

namespace Orra {

class Crackable : public Torvik::Base {
public:
    std::vector<eng::Ref<eng::Rigidbody>> crackedRigidBodyComponents;
    ENG_FIELDS(crackedRigidBodyComponents)

    void Awake() override;

    // Every listed body that still exists gets an explosion force of `config.explosionForce` newtons
    // (continuous, over one physics step) from the root's position, falling off linearly to nothing at
    // `config.explosionRadius` metres.
    void Crack(const Model::EnemyExplosion& config);
};

} // namespace Orra
