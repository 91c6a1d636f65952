/*
 * Hooks the game into start-up, analytics and the mode settings. Awake subscribes to the first
 * session and to the end of loading; the latter starts a routine that applies the remote values,
 * sets the banner, waits, opens the main menu and then adds the game's own analytics parameters.
 * The first-session handler and the remote values both write to the shared gameplay configuration,
 * each using its current values as the fallback. A weakly trusted static reference tracks the live
 * Game and is checked for life before use.
 */
#include "game/config/game.h"

#include <exception>

#include "game/config/config.h"
#include "game/config/physics_layer.h"
#include "game/config/play_info.h"
#include "game/config/power_up.h"
#include "game/config/profile.h"
#include "platform/base/ascii.h"
#include "platform/base/log.h"
#include "platform/core/world.h"
#include "platform/resources/resources.h"
#include "services/ads/ad.h"
#include "services/analytics/config.h"
#include "services/loader/loader.h"
#include "services/profile/profile.h"

namespace Torvik {

bool Game::actionMusicPlaying = false;
bool Game::levelMusicPlaying = false;
std::function<bool()> Game::openMainMenu;
bool Game::openMainMenuOnLoad = true;

namespace {

eng::Ref<Game> gInstance;

// Puts the flags back to their initial values and drops the instance; the installed openMainMenu
// callback is left in place.
const bool gResetRegistered = [] {
    eng::RegisterStaticReset([] {
        gInstance = nullptr;
        Game::actionMusicPlaying = false;
        Game::levelMusicPlaying = false;
        Game::openMainMenuOnLoad = true;
    });
    return true;
}();

} // namespace

Game& Game::Instance() {
    if (Game* game = gInstance.Get(); game != nullptr && game->Alive()) {
        return *game;
    }
    eng::World& world = eng::World::Current();
    Game* game = world.FindObjectOfType<Game>();
    if (game == nullptr) {
        game = world.CreateObject("Game")->AddComponent<Game>();
    }
    gInstance = game;
    return *game;
}

void Game::Awake() {
    // The first living Game keeps the role; a later one does not displace it.
    if (!gInstance.Alive()) {
        gInstance = this;
    }
    subscriptions_ += Infrastructure::Profile::OnFirstSession().Subscribe([] { OnFirstSession(); });
    // This callback is not part of subscriptions_, so OnDestroy does not remove it. It therefore
    // holds a reference and checks that the object is still alive before starting the routine.
    Infrastructure::Loader::AddOnLoadCompleted([self = eng::Ref<Game>(this)] {
        if (Game* game = self.Get(); game != nullptr && game->Alive()) {
            game->StartRoutine(game->LoadCompleted());
        }
    });
}

void Game::OnDestroy() {
    subscriptions_.Clear();
    // Only the registered Game clears the reference, so destroying a second one leaves the first
    // in charge.
    if (gInstance.Get() == this) {
        gInstance = nullptr;
    }
}

void Game::OnFirstSession() {
    using Infrastructure::Analytics;
    Orra::Model::Gameplay& gameplay = Orra::Config::Gameplay();
    // The current setting is passed as text to serve as the fallback, so a missing remote value
    // changes nothing. Any text other than exactly "auto" selects manual.
    gameplay.autoMode = Analytics::RemoteConfig::Get("default_mode", gameplay.autoMode ? "auto" : "manual") == "auto";
    Orra::Profile::UnlockSkin(0);
    Orra::Profile::SetSkinId(0);
    Infrastructure::Profile::SetChallengeLevel(0);
    Orra::Profile::SetCurrentChallengeLevel(-1);
}

// Two or more pieces give 0 and keep autoMode, whatever the pieces say: "auto, manual" splits into
// "auto" and " manual". A single "auto" gives 1 and true; any other single piece, including the
// empty text, gives 2 and false.
Game::ModeChoice Game::ChooseModes(std::string_view activeModes, bool autoMode) {
    // Split at every comma, blanks kept: " auto" is not "auto".
    std::vector<std::string_view> pieces;
    std::size_t begin = 0;
    while (true) {
        const std::size_t comma = activeModes.find(',', begin);
        // Without a further comma the count is npos, which makes substr take the rest of the text.
        // At least one piece is thus always added, and front() below is valid.
        pieces.push_back(activeModes.substr(begin, comma == std::string_view::npos ? comma : comma - begin));
        if (comma == std::string_view::npos) {
            break;
        }
        begin = comma + 1;
    }
    if (pieces.size() >= 2) {
        return {0, autoMode};
    }
    const bool onlyAuto = pieces.front() == "auto";
    return {onlyAuto ? 1 : 2, onlyAuto};
}

void Game::ApplyRemoteValues() {
    using Remote = Infrastructure::Analytics::RemoteConfig;
    Orra::Model::Gameplay& gameplay = Orra::Config::Gameplay();
    // The fallback text has two pieces, so without a remote value autoMode stays as the first
    // session or the configuration set it.
    const ModeChoice modes = ChooseModes(Remote::Get("active_modes", "auto, manual"), gameplay.autoMode);
    gameplay.rcActiveModes = modes.rcActiveModes;
    gameplay.autoMode = modes.autoMode;
    // The present value is the fallback, and zero or less is stored as 10000: a remote 0 becomes
    // 10000, while 30 stays 30.
    gameplay.rcMidGameInterstitialInterval =
        IntervalOrNever(Remote::Get("midgame_interstitial_interval", gameplay.rcMidGameInterstitialInterval));
    gameplay.rcEndGameInterstitialInterval =
        IntervalOrNever(Remote::Get("endgame_interstitial_interval", gameplay.rcEndGameInterstitialInterval));
    gameplay.rcInterstitialMinLevel =
        IntervalOrNever(Remote::Get("interstitial_min_level", gameplay.rcInterstitialMinLevel));
    // The flag travels as an integer, and only exactly 1 turns it on; 2 counts as off. Factory
    // reads it while loading the power-ups, so it has to be set before their first request to have
    // an effect.
    gameplay.rcNoCoin = Remote::Get("no_coin", std::int32_t{gameplay.rcNoCoin ? 1 : 0}) == 1;
    eng::Log::Info("[Game] Gameplay: rcActiveModes " + std::to_string(gameplay.rcActiveModes) + ", autoMode " +
                   (gameplay.autoMode ? "true" : "false") + ", rcMidGameInterstitialInterval " +
                   std::to_string(gameplay.rcMidGameInterstitialInterval) + ", rcEndGameInterstitialInterval " +
                   std::to_string(gameplay.rcEndGameInterstitialInterval) + ", rcInterstitialMinLevel " +
                   std::to_string(gameplay.rcInterstitialMinLevel) + ", rcNoCoin " +
                   (gameplay.rcNoCoin ? "true" : "false"));
}

Infrastructure::Analytics::Params Game::DefaultParams() {
    const Orra::Info::Level& level = Orra::PlayInfo::level;
    return {"current_level",    std::int32_t{Orra::Profile::CurrentLevel()},
            "current_mode",     eng::AsciiLower(Orra::Info::Level::ModeName(level.mode)),
            "current_level_id", level.name,
            "currencies",       "{coins=" + std::to_string(Infrastructure::Profile::Coins()) + "}"};
}

// A failure while applying the remote values or setting the banner ends the routine, so the menu
// is not opened. Exceptions are caught and logged in both halves.
eng::Routine Game::LoadCompleted() {
    try {
        ApplyRemoteValues();
        // Debug mode keeps banners off.
        Infrastructure::Ad::SetBanner(!Infrastructure::Config::DebugMode());
    } catch (const std::exception& e) {
        eng::Log::Error(std::string("[Game] Applying the remote values failed: ") + e.what());
        co_return;
    }
    eng::Log::Info("[Game] Loading completed; the main menu opens in 100 ms");
    co_await eng::WaitForSecondsRealtime{kMainMenuDelaySeconds};
    // Tested after the wait, so a change made during those 100 ms still counts.
    if (!openMainMenuOnLoad) {
        co_return;
    }
    try {
        if (!openMainMenu) {
            eng::Log::Warning("[Game] No main menu to open");
            co_return;
        }
        openMainMenu();
        // Installed right after the menu opened: the menu's own code first runs on the next frame,
        // so even its first events carry these values.
        auto previous = Infrastructure::Analytics::OnDefaulParams;
        // Wraps the callback that was installed before instead of replacing it: its parameters
        // come first and the game's four are appended. The old callback is captured by value,
        // because the static is overwritten here. If opening the menu throws, this step is
        // skipped.
        Infrastructure::Analytics::OnDefaulParams = [previous] {
            Infrastructure::Analytics::Params params = previous ? previous() : Infrastructure::Analytics::Params{};
            Infrastructure::Analytics::Params own = DefaultParams();
            params.insert(params.end(), own.begin(), own.end());
            return params;
        };
    } catch (const std::exception& e) {
        eng::Log::Error(std::string("[Game] Opening the main menu failed: ") + e.what());
    }
}

} // namespace Torvik

namespace Orra::config {

// PowerUpConfig is registered here as a JSON asset; it is the type that
// Factory::PowerUps::LoadPowerUps asks the resources for.
void Register(eng::ComponentRegistry& registry) {
    registry.RegisterWithoutFields<Torvik::Game>("Game");
    eng::Resources::RegisterJsonAsset<PowerUpConfig>();
    PhysicsLayer::NameLayers();
}

} // namespace Orra::config
