// The packaged content templates: each one loads and instantiates into a headless world with the
// app's components, with nothing logged as a warning or an error, every mesh and material resolved,
// and the layers, tags, components and children the game looks up where the content rules put them.

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/modules.h"
#include "game/config/factory.h"
#include "game/enemies/enemy.h"
#include "game/play/level_objects.h"
#include "game/play/player.h"
#include "game/play/stain.h"
#include "game/play/weapons.h"
#include "platform/base/log.h"
#include "platform/core/layers.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/renderer.h"
#include "platform/resources/resources.h"
#include "platform/testing/world_fixture.h"

namespace orra::app {
namespace {

// The registered name of a component's class ("" for classes the registry does not know).
std::string TypeName(const eng::Component& c) {
    const eng::ComponentType* type = eng::ComponentRegistry::Global().Find(c);
    return type != nullptr ? type->name : std::string{};
}

bool Has(const eng::SceneObject& object, const std::string& type) {
    return std::ranges::any_of(object.Components(), [&](const auto& c) { return TypeName(*c) == type; });
}

// Every object of the subtree, the root first.
void Walk(eng::SceneObject& object, const std::function<void(eng::SceneObject&)>& visit) {
    visit(object);
    for (int i = 0; i < object.Transform().ChildCount(); ++i) {
        Walk(object.Transform().GetChild(i).SceneObject(), visit);
    }
}

int CountBelow(eng::SceneObject& root, const std::string& type) {
    int count = 0;
    for (int i = 0; i < root.Transform().ChildCount(); ++i) {
        Walk(root.Transform().GetChild(i).SceneObject(), [&](eng::SceneObject& o) { count += Has(o, type) ? 1 : 0; });
    }
    return count;
}

std::string Layer(const eng::SceneObject& o) {
    return eng::Layers::LayerToName(o.Layer());
}

// What the rules ask of every template of a folder.
struct FolderRule {
    const char* folder;
    const char* layer;       // of the root
    const char* rootType;    // a component every root carries; null: see `check`
    bool solidCollider;      // a collider on the root that is not a trigger
    const char* children[4]; // names found somewhere below the root
};

const FolderRule kFolders[] = {
    {"Player", "Player", "Player", true, {"Blade", "Vacuum", "FirePoint1", "FirePoint2"}},
    {"Enemies", "Enemy", "NavMeshAgent", true, {"Head"}},
    {"BossFights", "Enemy", "BossFight", true, {"Head"}},
    {"Bullets", "Bullet", "Bullet", false, {}},
    {"Prefabs", "Default", nullptr, false, {}},
    {"Props", nullptr, nullptr, false, {}},
};

const char* const kFurniture[] = {"Sofa", "Armchair", "Table",  "Chair", "Bed",    "Shelf",   "Plant", "Lamp",
                                  "Tv",   "Crate",    "Barrel", "Vase",  "Fridge", "Counter", "Desk",  "Bench"};
const char* const kMarkers[] = {"Marker_Player", "Marker_Enemy", "Marker_Boss", "Marker_PathPoint"};

class Content : public eng::testing::WorldTest {
protected:
    void SetUp() override {
        RegisterModules(eng::ComponentRegistry::Global());
        ASSERT_TRUE(eng::Resources::Configure());
    }

    // Instantiates `path` and runs one frame (so every component has woken), failing the test on any
    // warning or error logged meanwhile.
    eng::SceneObject* Spawn(const std::string& path) {
        eng::LogCapture log;
        auto spawned = eng::Resources::TryInstantiate(path);
        EXPECT_TRUE(spawned.IsOk()) << path << ": " << spawned.Message();
        if (!spawned.IsOk()) {
            return nullptr;
        }
        Step();
        for (const auto& entry : log.Entries()) {
            EXPECT_EQ(entry.level, eng::LogLevel::Info) << path << ": " << entry.text;
        }
        return *spawned;
    }

    std::vector<std::string> Templates(const char* folder) {
        std::vector<std::string> paths = eng::Resources::List(folder);
        EXPECT_FALSE(paths.empty()) << "no templates in " << folder;
        return paths;
    }

    // Spawns each template of `folder` in turn, hands its root to `check`, and removes it again.
    void ForEach(const char* folder, const std::function<void(const std::string&, eng::SceneObject&)>& check) {
        for (const std::string& path : Templates(folder)) {
            if (eng::SceneObject* root = Spawn(path)) {
                check(path, *root);
                World().Destroy(root);
                Step();
            }
        }
    }
};

TEST_F(Content, EveryTemplateInstantiatesWithItsMeshesAndMaterials) {
    for (const FolderRule& rule : kFolders) {
        ForEach(rule.folder, [&](const std::string& path, eng::SceneObject& root) {
            // Hidden parts (the blade, a carried key) wake when the game shows them: show them all.
            eng::LogCapture log;
            Walk(root, [](eng::SceneObject& o) { o.SetActive(true); });
            Step();
            for (const auto& entry : log.Entries()) {
                EXPECT_EQ(entry.level, eng::LogLevel::Info) << path << " shown whole: " << entry.text;
            }
            Walk(root, [&](eng::SceneObject& o) {
                auto* filter = o.GetComponent<eng::MeshFilter>();
                auto* renderer = o.GetComponent<eng::MeshRenderer>();
                if (filter == nullptr) {
                    EXPECT_EQ(renderer, nullptr) << path << ": " << o.Name() << " draws without a mesh";
                    return;
                }
                ASSERT_NE(filter->mesh, nullptr) << path << ": " << o.Name() << ": mesh " << filter->meshName;
                ASSERT_NE(renderer, nullptr) << path << ": " << o.Name() << " has a mesh but no renderer";
                // One material per sub-mesh: a shared last slot would hide a forgotten one.
                EXPECT_EQ(renderer->MaterialCount(), filter->mesh->SubMeshCount()) << path << ": " << o.Name();
                for (int slot = 0; slot < renderer->MaterialCount(); ++slot) {
                    EXPECT_NE(renderer->SharedMaterial(slot), nullptr) << path << ": " << o.Name() << " slot " << slot;
                }
            });
        });
    }
}

TEST_F(Content, RootsCarryTheirFolderLayerComponentsAndNamedChildren) {
    for (const FolderRule& rule : kFolders) {
        ForEach(rule.folder, [&](const std::string& path, eng::SceneObject& root) {
            if (rule.layer != nullptr) {
                EXPECT_EQ(Layer(root), rule.layer) << path;
            }
            if (rule.rootType != nullptr) {
                EXPECT_TRUE(Has(root, rule.rootType)) << path << " lacks " << rule.rootType;
            }
            if (rule.solidCollider) {
                const auto colliders = root.GetComponents<eng::Collider>();
                EXPECT_TRUE(std::ranges::any_of(colliders, [](auto* c) { return !c->IsTrigger(); }))
                    << path << " has no solid collider on its root";
            }
            for (const char* child : rule.children) {
                if (child != nullptr) {
                    EXPECT_NE(root.FindChild(child, true), nullptr) << path << " has no " << child;
                }
            }
        });
    }
}

TEST_F(Content, RobotStandsUprightWithItsBladeHiddenAndItsFaceForward) {
    eng::SceneObject* robot = Spawn("Player/Robot_0");
    ASSERT_NE(robot, nullptr);
    EXPECT_EQ(robot->Tag(), "Player");
    auto* body = robot->GetComponent<eng::Rigidbody>();
    ASSERT_NE(body, nullptr);
    // Tipping over on a wall's edge would roll the robot: rotation about X and Z is frozen.
    EXPECT_NE(body->Constraints() & eng::kFreezeRotationX, 0u);
    EXPECT_NE(body->Constraints() & eng::kFreezeRotationZ, 0u);
    EXPECT_EQ(body->Constraints() & eng::kFreezeRotationY, 0u) << "the robot must be able to turn";
    EXPECT_FALSE(robot->FindChild("Blade", true)->ActiveSelf()) << "the blade shows only in Killer mode";
    // Both fire points sit ahead of the robot's centre, one on each side.
    const eng::Vector3 left = robot->FindChild("FirePoint1", true)->Transform().Position();
    const eng::Vector3 right = robot->FindChild("FirePoint2", true)->Transform().Position();
    EXPECT_GT(left.z, 0.2f);
    EXPECT_GT(right.z, 0.2f);
    EXPECT_LT(left.x * right.x, 0.0f);
}

TEST_F(Content, EveryEnemyHasOneExplodablePartAndAHiddenKey) {
    for (const char* folder : {"Enemies", "BossFights"}) {
        ForEach(folder, [&](const std::string& path, eng::SceneObject& root) {
            EXPECT_FALSE(Has(root, "ExplodableObject")) << path << ": the marker belongs on one child";
            EXPECT_EQ(CountBelow(root, "ExplodableObject"), 1) << path;
            const int kinds = (Has(root, "MeleeEnemy") ? 1 : 0) + (Has(root, "RangeEnemy") ? 1 : 0) +
                              (Has(root, "BossFight") ? 1 : 0);
            EXPECT_EQ(kinds, 1) << path << " must be exactly one kind of enemy";
            EXPECT_TRUE(Has(root, "NavMeshAgent")) << path;
            if (eng::SceneObject* key = root.FindChild("KeyFrame", true)) {
                EXPECT_FALSE(key->ActiveSelf()) << path << ": the key shows only on enemies that carry one";
            }
        });
    }
}

TEST_F(Content, BulletsFlyStraightThroughTriggers) {
    ForEach("Bullets", [&](const std::string& path, eng::SceneObject& root) {
        auto* body = root.GetComponent<eng::Rigidbody>();
        ASSERT_NE(body, nullptr) << path;
        EXPECT_FALSE(body->UseGravity()) << path;
        const auto colliders = root.GetComponents<eng::Collider>();
        EXPECT_FALSE(colliders.empty()) << path;
        EXPECT_TRUE(std::ranges::all_of(colliders, [](auto* c) { return c->IsTrigger(); })) << path;
    });
}

TEST_F(Content, PickUpsCarryTheirTagsAndComponents) {
    const struct {
        const char* path;
        const char* tag;
        const char* type;
    } cases[] = {
        {"Prefabs/Money_1", "money", "Money"},
        {"Prefabs/Key_2", "key", "Key"},
        {"Prefabs/BloodStain_3", "bloodstain", "Stain"},
    };
    for (const auto& c : cases) {
        eng::SceneObject* root = Spawn(c.path);
        ASSERT_NE(root, nullptr) << c.path;
        EXPECT_EQ(root->Tag(), c.tag) << c.path;
        EXPECT_TRUE(Has(*root, c.type)) << c.path;
        World().Destroy(root);
        Step();
    }
    ForEach("Prefabs", [&](const std::string& path, eng::SceneObject& root) {
        EXPECT_NE(root.Tag(), "Untagged") << path << ": every pick-up is found by its tag";
    });
}

TEST_F(Content, FurnitureBreaksWithASoundAndBlocksTheWay) {
    for (const char* name : kFurniture) {
        const std::string path = std::string("Props/") + name;
        eng::SceneObject* root = Spawn(path);
        if (root == nullptr) {
            continue;
        }
        EXPECT_EQ(Layer(*root), "Obstacle") << path;
        EXPECT_TRUE(Has(*root, "ExplodableObject")) << path;
        EXPECT_TRUE(Has(*root, "ObjectSoundType")) << path;
        auto* box = root->GetComponent<eng::BoxCollider>();
        ASSERT_NE(box, nullptr) << path;
        EXPECT_FALSE(box->IsTrigger()) << path;
        // Pivot at the floor: the box stands on y = 0 and is 0.3 to 2.1 m in its largest extent.
        EXPECT_NEAR(box->Center().y - box->Size().y / 2, 0.0f, 0.02f) << path;
        const float largest = std::max({box->Size().x, box->Size().y, box->Size().z});
        EXPECT_GE(largest, 0.3f) << path;
        EXPECT_LE(largest, 2.1f) << path;
        World().Destroy(root);
        Step();
    }
}

TEST_F(Content, LevelPiecesHaveWhatTheLevelCodeLooksUp) {
    eng::SceneObject* dirt = Spawn("Props/Dirt");
    ASSERT_NE(dirt, nullptr);
    EXPECT_EQ(Layer(*dirt), "Shredded");
    EXPECT_NE(dirt->GetComponent<eng::Rigidbody>(), nullptr);
    EXPECT_NE(dirt->GetComponent<eng::Collider>(), nullptr);
    // The level counts every active object on the dirt layer as one piece of dirt, so the piece's
    // own meshes stay off it: one piece, one count.
    Walk(*dirt, [dirt](eng::SceneObject& o) {
        if (&o != dirt) {
            EXPECT_NE(Layer(o), "Shredded") << o.Name();
        }
    });

    eng::SceneObject* door = Spawn("Props/Door");
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(Layer(*door), "Obstacle");
    EXPECT_TRUE(Has(*door, "Door"));
    int blocking = 0;
    Walk(*door, [&](eng::SceneObject& o) {
        if (o.CompareTag("door")) {
            auto* c = o.GetComponent<eng::Collider>();
            blocking += c != nullptr && !c->IsTrigger() ? 1 : 0;
        }
    });
    EXPECT_EQ(blocking, 1) << "one solid collider tagged door blocks the gap";

    eng::SceneObject* elevator = Spawn("Props/Elevator");
    ASSERT_NE(elevator, nullptr);
    EXPECT_TRUE(Has(*elevator, "Elevator"));
    const auto triggers = elevator->GetComponents<eng::BoxCollider>();
    EXPECT_TRUE(std::ranges::any_of(triggers, [](auto* c) { return c->IsTrigger(); }));
    EXPECT_NE(elevator->FindChild("DoorLeft"), nullptr);
    EXPECT_NE(elevator->FindChild("DoorRight"), nullptr);

    // Markers are removed before play; a collider on one would block the robot in the editor view.
    for (const char* name : kMarkers) {
        eng::SceneObject* marker = Spawn(std::string("Props/") + name);
        ASSERT_NE(marker, nullptr) << name;
        EXPECT_TRUE(marker->GetComponentsInChildren<eng::Collider>(true).empty()) << name;
    }
}

// The game finds content by number and by tag through the packaged resource list: each request
// must reach the template meant for it.
TEST_F(Content, TheFactoryFindsEachPieceByItsNumberOrTag) {
    using Orra::Factory;
    const struct {
        const char* name; // of the root the request must reach
        std::function<eng::Component*()> create;
    } cases[] = {
        {"Robot_0", [] { return Factory::Players::Create<Orra::Player>(0, nullptr); }},
        {"1_Melee", [] { return Factory::Enemies::CreateEnemy<Orra::MeleeEnemy>(0, nullptr); }},
        {"2_Ranged", [] { return Factory::Enemies::CreateEnemy<Orra::RangeEnemy>(1, nullptr); }},
        {"1_Boss", [] { return Factory::Enemies::CreateBossFight<Orra::BossFight>(0, nullptr); }},
        {"RobotBullet_1", [] { return Factory::Assets::CreateBullet<Orra::Bullet>(0, nullptr); }},
        {"EnemyBullet_2", [] { return Factory::Assets::CreateBullet<Orra::Bullet>(1, nullptr); }},
        {"Money_1", [] { return Factory::Assets::CreateMoney<Orra::Money>(nullptr); }},
        {"Key_2", [] { return Factory::Assets::CreateKey<Orra::Key>(0, nullptr); }},
        {"BloodStain_3", [] { return Factory::Assets::CreateBloodStain<Orra::Stain>(nullptr); }},
    };
    for (const auto& c : cases) {
        eng::LogCapture log;
        eng::Component* created = nullptr;
        try {
            created = c.create();
        } catch (const Orra::FactoryError& e) {
            ADD_FAILURE() << c.name << ": " << e.what();
            continue;
        }
        ASSERT_NE(created, nullptr) << c.name;
        EXPECT_EQ(created->SceneObject().Name(), c.name);
        EXPECT_EQ(log.Count(eng::LogLevel::Warning) + log.Count(eng::LogLevel::Error), 0u) << c.name;
        World().Destroy(&created->SceneObject());
        Step();
    }
    // An enemy's gun fires the enemies' bullet, not the robot's.
    Orra::RangeEnemy* ranged = Factory::Enemies::CreateEnemy<Orra::RangeEnemy>(1, nullptr);
    ASSERT_NE(ranged, nullptr);
    EXPECT_EQ(Factory::FileAt(Factory::BULLET_PATH, ranged->bulletId).path, "Bullets/EnemyBullet_2");
    EXPECT_NE(ranged->bulletPoint.Get(), nullptr);
    EXPECT_NE(ranged->weapon.Get(), nullptr);
}

TEST_F(Content, PowerUpsAreUniqueByTypeWithoutTheLaser) {
    const auto& all = Orra::Factory::PowerUps::GetAllPowerUps();
    std::set<Orra::PowerUpType> types;
    for (const Orra::PowerUpConfig& config : all) {
        const std::string name = Orra::PowerUpTypeName(config.type);
        EXPECT_TRUE(types.insert(config.type).second) << name << " twice";
        EXPECT_EQ(config.powerUpName, name);
        EXPECT_GE(config.price, 100) << name;
        EXPECT_LE(config.price, 300) << name;
    }
    using T = Orra::PowerUpType;
    EXPECT_EQ(types,
              (std::set<T>{T::ExtraLife, T::Heal, T::Gun, T::Speed, T::Money, T::Rage, T::Blindness, T::FrontCamera}));
    // The game reads them by type; the files are named so that a designer finds them the same way.
    for (const std::string& path : Templates("PowerUps")) {
        auto config = eng::Resources::Load<Orra::PowerUpConfig>(path);
        ASSERT_NE(config, nullptr) << path;
        EXPECT_EQ(path, "PowerUps/" + config->powerUpName + "_" + std::to_string(static_cast<int>(config->type)));
    }
}

TEST_F(Content, TheFactorysSoundTableReachesAPlayableProfileForEveryMoment) {
    eng::LogCapture log;
    const Orra::SoundEffects& sounds = Orra::Factory::Sounds();
    const auto& player = sounds.playerAudioClips;
    const auto& enemy = sounds.enemyAudioClips;
    std::vector<std::pair<std::string, const Orra::SoundProfile*>> entries = {
        {"buttonClick", &sounds.buttonClick},
        {"start", &sounds.start},
        {"win", &sounds.win},
        {"lose", &sounds.lose},
        {"revived", &sounds.revived},
        {"powerUpActivated", &sounds.powerUpActivated},
        {"keyPickUp", &sounds.keyPickUp},
        {"doorOpening", &sounds.doorOpening},
        {"moving", &player.moving},
        {"killerMode", &player.killerMode},
        {"cleanerMode", &player.cleanerMode},
        {"blade", &player.blade},
        {"suction", &player.suction},
        {"moneyCollecting", &player.moneyCollecting},
        {"gunShooting", &player.gunShooting},
        {"gunArm", &player.gunArm},
        {"damaging", &player.damaging},
        {"dying", &player.dying},
        {"playerDetection", &enemy.playerDetection},
        {"bossFightDamaging", &enemy.GetBossFightDamaging(0)},
        {"bossFightDying", &enemy.GetBossFightDying(0)},
    };
    for (const auto* list : {&enemy.bulletShooting, &enemy.enemyDying}) {
        ASSERT_FALSE(list->empty());
        for (const Orra::SoundProfile& p : *list) {
            entries.emplace_back("enemy list", &p);
        }
    }
    for (auto material :
         {Orra::ObjectMaterialType::Wood, Orra::ObjectMaterialType::Plastic, Orra::ObjectMaterialType::Ceramic,
          Orra::ObjectMaterialType::Steel, Orra::ObjectMaterialType::Glass}) {
        entries.emplace_back("material " + std::to_string(static_cast<int>(material)),
                             sounds.materials.GetSound(material));
    }
    for (const auto& [name, profile] : entries) {
        ASSERT_NE(profile, nullptr) << name;
        ASSERT_NE(profile->Get(), nullptr) << name << ": " << profile->Path();
        EXPECT_NE(profile->Get()->clip.Get(), nullptr) << name << ": " << profile->Path();
    }
    EXPECT_EQ(log.Count(eng::LogLevel::Warning) + log.Count(eng::LogLevel::Error), 0u);
}

} // namespace
} // namespace orra::app
