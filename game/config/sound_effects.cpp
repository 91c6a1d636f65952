#include "game/config/sound_effects.h"

#include <string>

namespace Orra {

namespace {

const SoundProfile& Wrapped(const std::vector<SoundProfile>& list, int id, const char* name) {
    if (list.empty() || id < 0) {
        throw std::out_of_range(std::string("SoundEffects: ") + name + " has no entry " + std::to_string(id) + " (" +
                                std::to_string(list.size()) + " entries)");
    }
    return list[static_cast<std::size_t>(id) % list.size()];
}

} // namespace

SoundEffects::EnemyAudioClip::EnemyAudioClip() {
    // Room for the one entry each list usually holds.
    bulletShooting.reserve(1);
    enemyDying.reserve(1);
    bossFightDamaging.reserve(1);
    bossFightDying.reserve(1);
}

const SoundProfile& SoundEffects::EnemyAudioClip::GetBossFightDamaging(int id) const {
    return Wrapped(bossFightDamaging, id, "bossFightDamaging");
}

const SoundProfile& SoundEffects::EnemyAudioClip::GetBossFightDying(int id) const {
    return Wrapped(bossFightDying, id, "bossFightDying");
}

const SoundProfile* SoundEffects::MaterialAudioClip::GetSound(ObjectMaterialType material) const {
    switch (material) {
    case ObjectMaterialType::Wood:
        return &wood;
    case ObjectMaterialType::Plastic:
        return &plastic;
    case ObjectMaterialType::Ceramic:
        return &ceramic;
    case ObjectMaterialType::Steel:
        return &steel;
    case ObjectMaterialType::Glass:
        return &glass;
    }
    return nullptr;
}

} // namespace Orra
