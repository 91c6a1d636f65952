// The factory's sound table: the boss lists wrap by index and refuse what they cannot answer, and each
// material reaches its own profile.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "game/config/sound_effects.h"
#include "platform/data/fields.h"

namespace Orra {
namespace {

// Parses small JSON tables into the enemy and material clip types, then looks entries up by id or
// by material and compares the asset paths. The helper starts from an empty table and records a
// failed read without stopping, so its caller goes on with whatever was filled in. No sound is
// played: a profile is identified by its path alone.
SoundEffects::EnemyAudioClip ReadEnemyClips(const std::string& json) {
    SoundEffects::EnemyAudioClip clips;
    const eng::Result read = eng::FromJson(json, clips);
    EXPECT_TRUE(read.IsOk()) << read.Message();
    return clips;
}

TEST(SoundEffectsTest, BossListsWrapAndRefuseNegativeIdsAndEmptyLists) {
    const auto clips = ReadEnemyClips(
        R"({"bossFightDamaging": [{"asset": "Sounds/Profiles/A"}, {"asset": "Sounds/Profiles/B"}],
            "bossFightDying": []})");
    struct Case {
        int id;
        const char* path;
    };
    // Ids past the end wrap by the list's length: with two entries, 2 gives 2 % 2 = 0 and 7 gives
    // 7 % 2 = 1.
    for (const Case& c : {Case{0, "Sounds/Profiles/A"}, Case{1, "Sounds/Profiles/B"}, Case{2, "Sounds/Profiles/A"},
                          Case{7, "Sounds/Profiles/B"}}) {
        EXPECT_EQ(clips.GetBossFightDamaging(c.id).Path(), c.path) << "id " << c.id;
    }
    EXPECT_THROW(clips.GetBossFightDamaging(-1), std::out_of_range);
    // Id 0 is refused here because an empty list leaves no length to wrap by.
    EXPECT_THROW(clips.GetBossFightDying(0), std::out_of_range);
}

TEST(SoundEffectsTest, EveryMaterialHasItsOwnProfileAndOtherValuesHaveNone) {
    SoundEffects::MaterialAudioClip materials;
    ASSERT_TRUE(eng::FromJson(R"({"wood": {"asset": "W"}, "plastic": {"asset": "P"}, "ceramic": {"asset": "C"},
                                  "steel": {"asset": "S"}, "glass": {"asset": "G"}})",
                              materials)
                    .IsOk());
    struct Case {
        ObjectMaterialType material;
        const char* path;
    };
    for (const Case& c : {Case{ObjectMaterialType::Wood, "W"}, Case{ObjectMaterialType::Plastic, "P"},
                          Case{ObjectMaterialType::Ceramic, "C"}, Case{ObjectMaterialType::Steel, "S"},
                          Case{ObjectMaterialType::Glass, "G"}}) {
        const SoundProfile* profile = materials.GetSound(c.material);
        // Stops the test on null, since the next line dereferences the profile.
        ASSERT_NE(profile, nullptr);
        EXPECT_EQ(profile->Path(), c.path);
    }
    // The casts make values that match none of the five materials, one on each side of the range;
    // the lookup answers null instead of throwing.
    EXPECT_EQ(materials.GetSound(static_cast<ObjectMaterialType>(5)), nullptr);
    EXPECT_EQ(materials.GetSound(static_cast<ObjectMaterialType>(-1)), nullptr);
}

} // namespace
} // namespace Orra
