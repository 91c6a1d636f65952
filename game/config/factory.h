#pragma once
// The one place that turns packaged content into live objects: level templates of each mode, the
// robot, enemies, bosses, bullets, coins, keys, blood stains, the power-up definitions and the music
// identifiers. Content is found through the resource list (Torvik::ResourceFiles) by folder, by
// position in the folder, or by first tag; nothing is pooled, every request clones a new copy.
//
// Indexed creation lists the files directly in the folder (subfolders excluded) by id, wraps the
// index (i mod n) and clones that template under `parent` with the template's own local pose. An
// empty folder, a negative index, a tag-less file in "Prefabs/" before the wanted one, a missing tag,
// a template that fails to instantiate or lacks the wanted component all throw FactoryError, whose
// message names the folder and the index or tag; there is no fallback content.
//
// The typed operations take the component type the caller wants (the types live in the layers
// above): `Factory::Enemies::CreateEnemy<MeleeEnemy>(0, parent)`.
//
// The asset "Configs/Factory" stores one field, the sound table (`Sounds()`, game/config/sound_effects.h).
// Main thread only.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "framework/config/static_config.h"
#include "framework/http/resource_files.h"
#include "game/config/power_up.h"
#include "game/config/sound_effects.h"
#include "platform/core/scene_object.h"

namespace Orra {

class FactoryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Factory : public Torvik::StaticConfig<Factory> {
public:
    static constexpr std::string_view PREFAB_PATH = "Prefabs/";
    static constexpr std::string_view PLAYER_PATH = "Player/";
    static constexpr std::string_view ENEMY_PATH = "Enemies/";
    static constexpr std::string_view BULLET_PATH = "Bullets/";
    static constexpr std::string_view BOSSFIGHT_PATH = "BossFights/";
    static constexpr std::string_view POWER_UP_PATH = "PowerUps/";
    static constexpr std::string_view MUSICS_PATH = "Musics/";
    static constexpr std::string_view CAMPAIGN_LEVEL_PATH = "Levels/CampaignLevels/";
    static constexpr std::string_view BONUS_LEVEL_PATH = "Levels/BonusLevels/";
    static constexpr std::string_view CHALLENGE_LEVEL_PATH = "Levels/ChallengeLevels/";

    using File = Torvik::ResourceFiles::File;

    // The file at `index` (wrapped) among the files directly in `folder`, by id.
    static File FileAt(std::string_view folder, int index);
    // The first file of `folder` (by id) whose first tag is `tag`.
    static File TaggedFile(std::string_view folder, std::string_view tag);
    // A new copy of the template under `parent`.
    static eng::SceneObject* Instantiate(const File& file, eng::Transform* parent);
    static eng::SceneObject* CreateIndexed(std::string_view folder, int index, eng::Transform* parent) {
        return Instantiate(FileAt(folder, index), parent);
    }
    static eng::SceneObject* CreateTagged(std::string_view tag, eng::Transform* parent) {
        return Instantiate(TaggedFile(PREFAB_PATH, tag), parent);
    }
    // The T on the copy's root; throws (and destroys the copy) when there is none.
    template <class T>
    static T* As(eng::SceneObject* copy, const File& file) {
        if (T* t = copy->GetComponent<T>()) {
            return t;
        }
        DiscardWithout(copy, file, eng::ShortTypeName(typeid(T)));
        return nullptr;
    }
    template <class T>
    static T* CreateIndexedAs(std::string_view folder, int index, eng::Transform* parent) {
        const File file = FileAt(folder, index);
        return As<T>(Instantiate(file, parent), file);
    }
    template <class T>
    static T* CreateTaggedAs(std::string_view tag, eng::Transform* parent) {
        const File file = TaggedFile(PREFAB_PATH, tag);
        return As<T>(Instantiate(file, parent), file);
    }

    struct Levels {
        template <class T>
        static T* GetCampaignLevel(int levelIndex, eng::Transform* parent) {
            return CreateIndexedAs<T>(CAMPAIGN_LEVEL_PATH, levelIndex, parent);
        }
        template <class T>
        static T* GetBonusLevel(int levelIndex, eng::Transform* parent) {
            return CreateIndexedAs<T>(BONUS_LEVEL_PATH, levelIndex, parent);
        }
        template <class T>
        static T* GetChallengeLevel(int levelIndex, eng::Transform* parent) {
            return CreateIndexedAs<T>(CHALLENGE_LEVEL_PATH, levelIndex, parent);
        }
    };

    struct Players {
        template <class T>
        static T* Create(int playerId, eng::Transform* parent) {
            return CreateIndexedAs<T>(PLAYER_PATH, playerId, parent);
        }
    };

    struct Enemies {
        template <class T>
        static T* CreateEnemy(int enemyId, eng::Transform* parent) {
            return CreateIndexedAs<T>(ENEMY_PATH, enemyId, parent);
        }
        template <class T>
        static T* CreateBossFight(int bossId, eng::Transform* parent) {
            return CreateIndexedAs<T>(BOSSFIGHT_PATH, bossId, parent);
        }
    };

    struct Assets {
        static constexpr std::string_view kMoneyTag = "money";
        static constexpr std::string_view kKeyTag = "key";
        static constexpr std::string_view kBloodStainTag = "bloodstain";

        template <class T>
        static T* CreateBullet(int objectId, eng::Transform* parent) {
            return CreateIndexedAs<T>(BULLET_PATH, objectId, parent);
        }
        template <class T>
        static T* CreateMoney(eng::Transform* parent) {
            return CreateTaggedAs<T>(kMoneyTag, parent);
        }
        // Every key comes from the one template tagged "key"; the number selects nothing.
        template <class T>
        static T* CreateKey(int /*keyId*/, eng::Transform* parent) {
            return CreateTaggedAs<T>(kKeyTag, parent);
        }
        template <class T>
        static T* CreateBloodStain(eng::Transform* parent) {
            return CreateTaggedAs<T>(kBloodStainTag, parent);
        }
    };

    struct PowerUps {
        // The definitions of "PowerUps/", sorted by type; loaded on the first request of either
        // accessor and kept while the list is not empty (a later change of rcNoCoin changes nothing).
        static const std::vector<PowerUpConfig>& GetAllPowerUps();
        // The first loaded definition of `type`, or none.
        static std::optional<PowerUpConfig> GetPowerUp(PowerUpType type);
        // Loads every file in id order, leaving out Money while Gameplay().rcNoCoin is on, then sorts
        // by type (stable: files of one type keep their id order).
        static void LoadPowerUps();
    };

    struct Musics {
        // The music clips are the files of "Musics/" by id; the last is the action music, the others
        // rotate with the level. An identifier is a clip's first tag.
        // The clip of PlayInfo::level.number mod (n - 1); with one clip only level 0 has one.
        static std::string GetMusicLevelIndex();
        static std::string GetActionMusicIndex();
    };

    // Which profile plays for each moment, read from the asset with it.
    SoundEffects soundEffects;
    ENG_FIELDS(soundEffects)

    static const SoundEffects& Sounds() { return Instance().soundEffects; }

private:
    [[noreturn]] static void DiscardWithout(eng::SceneObject* copy, const File& file, const std::string& type);
};

} // namespace Orra
