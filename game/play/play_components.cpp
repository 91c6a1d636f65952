/*
 * Fills the registry it is given by pairing each component type with a text key, keeping no state
 * of its own. The key is passed by hand and not derived from the type, so renaming a class leaves
 * its key as it was. The presenters are added through a call of their own at the end.
 */
#include "game/play/play_components.h"

#include "game/play/ad_rules.h"
#include "game/play/camera_controller.h"
#include "game/play/crackable.h"
#include "game/play/explode_system.h"
#include "game/play/human_crack_system.h"
#include "game/play/level_config.h"
#include "game/play/level_objects.h"
#include "game/play/money.h"
#include "game/play/player.h"
#include "game/play/player_presentation.h"
#include "game/play/playground.h"
#include "game/play/presenters.h"
#include "game/play/screen_joystick.h"
#include "game/play/spawn_points.h"
#include "game/play/stain.h"
#include "game/play/vacuum.h"
#include "game/play/weapons.h"

namespace Orra::play {

void Register(eng::ComponentRegistry& registry) {
    registry.Register<LevelConfig>("LevelConfig");
    registry.Register<BonusLevelConfig>("BonusLevelConfig");
    registry.Register<PlayerSpawnPoint>("PlayerSpawnPoint");
    registry.Register<EnemySpawnPoint>("EnemySpawnPoint");
    registry.Register<BossFightSpawnPoint>("BossFightSpawnPoint");
    registry.Register<Playground>("Playground");
    registry.Register<Player>("Player");
    registry.Register<VisualSkin>("VisualSkin");
    // Player also adds this component itself on first use of its audio, so a robot template may
    // leave it out.
    registry.Register<PlayerAudioController>("PlayerAudioController");
    registry.Register<RobotAnimationController>("RobotAnimationController");
    registry.Register<Elevator>("Elevator");
    registry.Register<Deadzone>("Deadzone");
    registry.Register<ExplodableObject>("ExplodableObject");
    registry.Register<ObjectSoundType>("ObjectSoundType");
    registry.Register<MoneySpawner>("MoneySpawner");
    registry.Register<ExplodeOptionComponent>("ExplodeOptionComponent");
    registry.Register<Door>("Door");
    registry.Register<Key>("Key");
    registry.Register<Money>("Money");
    // Player::SetMode looks up a child object by the same text, but as an object name; this key
    // names the component type, so changing one does not change the other.
    registry.Register<MoneyCollector>("MoneyCollector");
    registry.Register<Vacuum>("Vacuum");
    registry.Register<RoadDecoratives>("RoadDecoratives");
    registry.Register<Stain>("Stain");
    registry.Register<DrawOnMesh>("DrawOnMesh");
    registry.Register<Bullet>("Bullet");
    registry.Register<Blade>("Blade");
    registry.Register<Gun>("Gun");
    registry.Register<GunshotEventCaller>("GunshotEventCaller");
    // Player::Awake adds one to a robot whose template has none.
    registry.Register<ExplodeSystem>("ExplodeSystem");
    registry.Register<Crackable>("Crackable");
    registry.Register<HumanCrackSystem>("HumanCrackSystem");
    registry.Register<ScreenJoystick>("ScreenJoystick");
    registry.Register<CameraController>("CameraController");
    registry.Register<AdLogic>("AdLogic");
    // The presenters keep their own list, so a new one does not need a line here.
    RegisterPresenters(registry);
}

} // namespace Orra::play
