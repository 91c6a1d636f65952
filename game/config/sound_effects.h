#pragma once
// The game's table of sound profiles: which profile plays for each gameplay and UI moment. It is the
// content factory's one stored field ("soundEffects" of Configs/Factory); every entry is a reference
// to a profile asset ({"asset": "Sounds/Profiles/..."}), loaded with the table.
//
// An entry whose profile is missing is an empty reference, which the audio player ignores, so a gap
// in the table silences one moment rather than failing the game. Main thread only.

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "audio/audio_player.h"
#include "platform/data/fields.h"
#include "platform/resources/asset_ref.h"

namespace Orra {

using SoundProfile = eng::AssetRef<Torvik::AudioPlayerProfile>;

// What a destructible is made of; selects its breaking sound.
enum class ObjectMaterialType : std::int32_t { Wood = 0, Plastic = 1, Ceramic = 2, Steel = 3, Glass = 4 };

struct SoundEffects {
    // The robot's sounds: three loops (moving, and the mode it is in), then one-shots.
    struct PlayerAudioClip {
        SoundProfile moving, killerMode, cleanerMode;
        SoundProfile blade, suction, moneyCollecting, gunShooting, gunArm, damaging, dying;
        ENG_FIELDS(moving, killerMode, cleanerMode, blade, suction, moneyCollecting, gunShooting, gunArm, damaging,
                   dying)
    };

    class EnemyAudioClip {
    public:
        std::vector<SoundProfile> bulletShooting;
        std::vector<SoundProfile> enemyDying;
        SoundProfile playerDetection;

        EnemyAudioClip();
        // Entry `id` of the boss lists, wrapped (id mod length). A negative id or an empty list throws
        // std::out_of_range: the boss has no sound to fall back on.
        const SoundProfile& GetBossFightDamaging(int id) const;
        const SoundProfile& GetBossFightDying(int id) const;

        ENG_FIELDS(bulletShooting, enemyDying, bossFightDamaging, bossFightDying, playerDetection)

    private:
        std::vector<SoundProfile> bossFightDamaging;
        std::vector<SoundProfile> bossFightDying;
    };

    class MaterialAudioClip {
    public:
        // The breaking sound of that material; null for a value outside the enumeration.
        const SoundProfile* GetSound(ObjectMaterialType material) const;

        ENG_FIELDS(wood, plastic, ceramic, steel, glass)

    private:
        SoundProfile wood, plastic, ceramic, steel, glass;
    };

    SoundProfile buttonClick, start, win, lose, revived, powerUpActivated;
    PlayerAudioClip playerAudioClips;
    EnemyAudioClip enemyAudioClips;
    SoundProfile keyPickUp, doorOpening;
    MaterialAudioClip materials;
    ENG_FIELDS(buttonClick, start, win, lose, revived, powerUpActivated, playerAudioClips, enemyAudioClips, keyPickUp,
               doorOpening, materials)
};

} // namespace Orra
