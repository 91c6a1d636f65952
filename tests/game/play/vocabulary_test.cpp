// The template components the level importer, the maps and the models are written against: every
// name is registered and carries exactly the authored fields, under their JSON names.

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/modules.h"
#include "platform/core/world.h"
#include "platform/data/json_writer.h"
#include "platform/resources/component_registry.h"
#include "platform/testing/world_fixture.h"

namespace Orra {
namespace {

// Holds one row of the table that drives the first test. That test looks each name up in the
// global registry, adds the type to a new object and writes the untouched component out as JSON,
// so the names it compares are the serialized ones. The second test takes the same path but
// compares the whole text, which pins the default values too. An empty list means the written
// component may have no members.
struct Expected {
    const char* component;
    std::vector<std::string> fields; // in declared order; empty: no authored fields
};

// The test walks from this table to the registry, so a new component is covered only once it has a
// row here. The order inside a row counts: RangeEnemy must write the three MeleeEnemy fields first
// and its own four after them.
const std::vector<Expected> kVocabulary = {
    {"LevelConfig", {"powerUps"}},
    {"BonusLevelConfig", {"powerUps", "time"}},
    {"PlayerSpawnPoint", {}},
    {"EnemySpawnPoint", {"enemyId", "groupId", "hasKey"}},
    {"BossFightSpawnPoint", {"bossFightId", "points"}},
    {"Playground", {}},
    {"Player", {"arrow", "scaleCurve", "shieldObject"}},
    {"VisualSkin",
     {"face", "bodyRenderers", "blades", "bodies", "bodyMatIndex", "minorFrameMatIndex", "mainFrameMatIndex"}},
    {"PlayerAudioController", {"movingSource", "modeSource"}},
    {"RobotAnimationController", {"animator"}},
    {"Elevator", {}},
    {"Deadzone", {}},
    {"ExplodableObject", {}},
    {"ObjectSoundType", {"materialTypes"}},
    {"MoneySpawner", {"count"}},
    {"ExplodeOptionComponent", {"explodeOption", "fragmentOption"}},
    {"Door", {"body", "centerPoint", "onPlayerEnter", "onOpenCompleted", "uiKey", "uiFill"}},
    {"Key", {"border"}},
    {"Money", {}},
    {"Stain", {"_renderer", "meshCollider", "bloodTextures"}},
    {"DrawOnMesh", {"pixedSize", "interval"}},
    {"MoneyCollector", {}},
    {"Vacuum", {"layerMask"}},
    {"RoadDecoratives",
     {"spline", "prefab", "offset", "margin", "distanceInterval", "randomSeed", "randomChance", "randomRotationFrom",
      "randomRotationTo"}},
    {"Bullet", {"lifetime"}},
    {"Blade", {"_onExplodeObject", "_onKillEnemy"}},
    {"Gun", {"firePoints", "bulletId", "bulletSpeed", "laser", "laserPoint"}},
    {"GunshotEventCaller", {"targetEvent"}},
    {"ExplodeSystem", {"explodeOption", "fragmentOption"}},
    {"Crackable", {"crackedRigidBodyComponents"}},
    {"HumanCrackSystem", {}},
    {"ScreenJoystick",
     {"movementRange", "shape", "hideOnRelease", "moveBase", "snapsToFinger", "baseTransform", "stickTransform",
      "rectTransform", "upHieght", "downHieght"}},
    {"MeleeEnemy", {"playerDamageValue", "damageValue", "crackedObject"}},
    {"RangeEnemy",
     {"playerDamageValue", "damageValue", "crackedObject", "bulletSpeed", "bulletId", "bulletPoint", "weapon"}},
    {"BossFight",
     {"playerDamageValue", "damageValue", "crackedObject", "bulletSpeed", "bulletId", "bulletPoint", "weapon"}},
    {"EnemyAnimationEventController", {}},
    {"BodyPart", {}},
    {"Navigator", {"surface"}},
    {"Spline", {"auto", "parts", "power"}},
    {"SplinePoint", {"autoPower", "power"}},
};

class VocabularyTest : public eng::testing::WorldTest {
protected:
    // GoogleTest builds a new fixture for each test, so the registry is filled before either test
    // body looks up a name.
    VocabularyTest() { orra::app::RegisterModules(eng::ComponentRegistry::Global()); }
};

// Returns the top-level member names in the order they were written. Nested names are not
// included: ExplodeOptionComponent gives explodeOption and fragmentOption, not destroySelf or
// mass.
std::vector<std::string> WrittenFields(const eng::ComponentType& type, const eng::Component& component) {
    eng::JsonWriter writer = eng::JsonWriter::ForValue();
    type.write(component, writer);
    const eng::json::Value fields = writer.TakeValue();
    std::vector<std::string> names;
    for (const auto& member : fields.Members()) {
        names.push_back(member.name);
    }
    return names;
}

TEST_F(VocabularyTest, EveryComponentIsRegisteredWithExactlyItsAuthoredFields) {
    for (const Expected& e : kVocabulary) {
        SCOPED_TRACE(e.component);
        const eng::ComponentType* type = eng::ComponentRegistry::Global().Find(e.component);
        // A failed assertion leaves the test body, so the null type is not dereferenced, but the
        // rows after it are not checked in that run either.
        ASSERT_NE(type, nullptr) << "not registered";
        eng::Component* component = type->AddTo(*World().CreateObject(e.component));
        if (e.fields.empty()) {
            // Passes when the type has no fields, or when it has them but writes none. The order
            // of the operands matters, because write is then only called on a type that reports
            // fields.
            EXPECT_FALSE(type->HasFields() && !WrittenFields(*type, *component).empty());
            continue;
        }
        ASSERT_TRUE(type->HasFields());
        // Vector equality checks count, names and order at once, so an added, renamed or moved
        // field fails here.
        EXPECT_EQ(WrittenFields(*type, *component), e.fields);
    }
}

// Compares exact text, so key order and number format count as well as the values: pixedSize must
// come out as 10 and interval as 1.0.
TEST_F(VocabularyTest, AuthoredDefaultsAreTheOnesTheContentLeavesOut) {
    const std::vector<std::pair<const char*, const char*>> defaults = {
        {"BonusLevelConfig", R"({"powerUps":[],"time":60})"},
        {"MoneySpawner", R"({"count":5})"},
        {"DrawOnMesh", R"({"pixedSize":10,"interval":1.0})"},
        {"ExplodeOptionComponent",
         R"({"explodeOption":{"destroySelf":true,"hideSelf":false,"explosionForce":5.0,"targetFragment":5},)"
         R"("fragmentOption":{"mass":0.5,"dontUseTag":false,"randomAngularVelocityVector":true,)"
         R"("useMeshCollider":false,"useGravity":true}})"},
        {"Spline", R"({"auto":true,"parts":10,"power":0.5})"},
        {"SplinePoint", R"({"autoPower":true,"power":1.0})"},
    };
    for (const auto& [name, json] : defaults) {
        SCOPED_TRACE(name);
        const eng::ComponentType* type = eng::ComponentRegistry::Global().Find(name);
        ASSERT_NE(type, nullptr);
        // Nothing is set on the new component, so whatever is written is its default.
        eng::Component* component = type->AddTo(*World().CreateObject(name));
        eng::JsonWriter writer;
        type->write(*component, writer);
        EXPECT_EQ(writer.TakeText(), json);
    }
}

} // namespace
} // namespace Orra
