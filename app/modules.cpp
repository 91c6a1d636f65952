#include "app/modules.h"

#include "app/animated_render_properties.h"
#include "audio/audio_components.h"
#include "audio/audio_manager.h"
#include "audio/audio_player.h"
#include "framework/helpers/spline.h"
#include "framework/http/http.h"
#include "framework/motion/motion_components.h"
#include "framework/timers/timer.h"
#include "framework/ui/framework_ui_components.h"
#include "game/config/game.h"
#include "game/config/profile.h"
#include "game/enemies/enemies_components.h"
#include "game/play/play_components.h"
#include "game/screens/daily_reward.h"
#include "game/screens/screens.h"
#include "platform/animation/animation_assets.h"
#include "platform/audio/audio_assets.h"
#include "platform/navigation/navigation_components.h"
#include "platform/physics/physics_components.h"
#include "platform/render/render_components.h"
#include "platform/ui/ui_components.h"
#include "services/ads/ad.h"
#include "services/analytics/analytics.h"
#include "services/bridge/proxy.h"
#include "services/loader/loader.h"
#include "services/notifications/local_push.h"
#include "services/notifications/mobile_notification.h"
#include "services/profile/profile.h"
#include "text/text_components.h"
#include "widgets/widgets_components.h"

namespace orra::app {

void RegisterModules(eng::ComponentRegistry& registry) {
    eng::ui::Register(registry);
    eng::audio::Register(registry);
    eng::animation::Register(registry);
    eng::physics::Register(registry);
    eng::navigation::Register(registry);
    eng::render::Register(registry);
    RegisterAnimatedRenderProperties();
    Torvik::helpers::Register(registry);
    Torvik::motion::Register(registry);
    Torvik::ui::Register(registry);
    Torvik::text::Register(registry);
    Torvik::audio::Register(registry);
    Torvik::widgets::Register(registry);
    Orra::config::Register(registry);
    Orra::enemies::Register(registry);
    Orra::play::Register(registry);
    Orra::screens::Register(registry);

    // Hooks of one phase run in the order they are added. This is the order the game has always
    // started in; the start-up log shows it (the game's profile type is set before the bridge and
    // analytics start).
    Infrastructure::Loader::RegisterStartupHooks();
    Orra::Profile::RegisterStartupHooks();
    Torvik::Http::RegisterStartupHooks();
    Nimbet::Proxy::RegisterStartupHooks();
    Infrastructure::Analytics::RegisterStartupHooks();
    Infrastructure::Ad::RegisterStartupHooks();
    Infrastructure::Profile::RegisterStartupHooks();
    Torvik::AudioPlayer::RegisterStartupHooks();
    Torvik::AudioManager::RegisterStartupHooks();
    Torvik::LocalKit::RegisterStartupHooks(); // phase 1, before any scene; the only hook there
    Torvik::Timer::RegisterStartupHooks();    // phase 3: the countdowns are read before the first scene
    Infrastructure::MobileNotification::RegisterStartupHooks();
    Infrastructure::LocalPush::RegisterStartupHooks();
    Orra::DailyReward::RegisterStartupHooks();
}

} // namespace orra::app
