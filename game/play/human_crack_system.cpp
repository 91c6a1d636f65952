/*
 * Replaces a killed enemy with its shattered copy and bursts that copy a moment later. CrackHuman
 * creates and places the copy, hides the enemy's renderers, then asks SettingFor for the
 * explosion, which goes by the enemy's type or by the number in its object's name. With a setting,
 * CrackLater waits as a routine of this component and calls Crack on the copy.
 */
#include "game/play/human_crack_system.h"

#include <charconv>
#include <string>

#include "game/enemies/enemy.h"
#include "game/play/crackable.h"
#include "platform/base/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/render/renderer.h"
#include "platform/resources/template.h"

namespace Orra {

HumanCrackSystem& HumanCrackSystem::Of(eng::SceneObject& robot) {
    if (HumanCrackSystem* own = robot.GetComponent<HumanCrackSystem>()) {
        return *own;
    }
    return *robot.AddComponent<HumanCrackSystem>();
}

std::optional<int> HumanCrackSystem::HumanId(std::string_view objectName) {
    const std::string_view digits = objectName.substr(0, objectName.find('_'));
    int id = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
    // The whole prefix must be a number: "12_a" and "12" give 12, while "12b_a", "_a" and a number
    // too large for int give none.
    if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return id;
}

std::optional<Model::EnemyExplosion> HumanCrackSystem::GetExplosionConfig(int humanID) {
    const std::vector<Model::EnemyExplosion>& configs = Config::StaticData().enemyExplosionConfigs;
    std::optional<std::size_t> own;
    std::optional<std::size_t> fallback;
    // The scan runs to the end instead of stopping at a match: with entries for 3, -1 and 3,
    // number 3 gets the third entry and number 5 the second.
    for (std::size_t i = 0; i < configs.size(); ++i) {
        if (configs[i].prefabID == humanID) {
            own = i;
        }
        if (configs[i].prefabID == -1) {
            fallback = i;
        }
    }
    if (own) {
        return configs[*own];
    }
    if (fallback) {
        return configs[*fallback];
    }
    return std::nullopt;
}

std::optional<Model::EnemyExplosion> HumanCrackSystem::SettingFor(const Enemy& enemy) {
    if (dynamic_cast<const BossFight*>(&enemy) != nullptr) {
        return Config::StaticData().bossfightExplosionConfig;
    }
    const std::optional<int> id = HumanId(enemy.SceneObject().Name());
    if (!id) {
        eng::Log::Error("[HumanCrackSystem] " + enemy.SceneObject().Name() +
                        ": the name does not start with a template number");
        return std::nullopt;
    }
    std::optional<Model::EnemyExplosion> setting = GetExplosionConfig(*id);
    if (!setting) {
        eng::Log::Error("[HumanCrackSystem] no explosion setting for template " + std::to_string(*id) +
                        " and no fallback (-1)");
    }
    return setting;
}

Crackable* HumanCrackSystem::CrackHuman(Enemy& enemy) {
    const eng::Template* body = enemy.crackedObject.Get();
    if (body == nullptr) {
        eng::Log::Warning("[HumanCrackSystem] " + enemy.SceneObject().Name() + " has no cracked body");
        return nullptr;
    }
    // Created beside the enemy, not below it, so that the enemy's destruction does not take the
    // pieces along. The failure returns come before the renderers are switched off, so an enemy
    // without a usable copy stays visible.
    eng::ResultOf<eng::SceneObject*> copy = eng::TryInstantiate(*body, enemy.Transform().Parent());
    if (!copy || *copy == nullptr) {
        eng::Log::Error("[HumanCrackSystem] " + enemy.crackedObject.Path() + ": " + copy.Message());
        return nullptr;
    }
    eng::SceneObject& cracked = **copy;
    auto* crackable = cracked.GetComponent<Crackable>();
    if (crackable == nullptr) {
        eng::Log::Error("[HumanCrackSystem] " + enemy.crackedObject.Path() + " has no Crackable on its root");
        // The copy is already in the scene by now and would otherwise be left behind.
        cracked.World().Destroy(&cracked);
        return nullptr;
    }
    cracked.Transform().SetPosition(enemy.Transform().Position());
    cracked.Transform().SetEulerAngles(enemy.Transform().EulerAngles());
    // The pieces take the body's place; the enemy itself lingers until its own destruction.
    for (eng::Renderer* look : enemy.SceneObject().GetComponentsInChildren<eng::Renderer>(true)) {
        look->SetEnabled(false);
    }
    if (const std::optional<Model::EnemyExplosion> setting = SettingFor(enemy)) {
        StartRoutine(CrackLater(eng::Ref<Crackable>(crackable), *setting));
    }
    return crackable;
}

// Both parameters are held by the routine across the wait: the setting as its own copy, since the
// caller's local is gone by then, and the piece root as a reference that yields null if it was
// destroyed meanwhile.
eng::Routine HumanCrackSystem::CrackLater(eng::Ref<Crackable> crackable, Model::EnemyExplosion setting) {
    co_await eng::WaitForSecondsUnscaled{kCrackDelay};
    if (Crackable* target = crackable.Get()) {
        target->Crack(setting);
    }
}

} // namespace Orra
