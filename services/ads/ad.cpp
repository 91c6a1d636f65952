#include "services/ads/ad.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <utility>

#include "framework/ui/game_manager.h"
#include "framework/ui/popup_confirm.h"
#include "platform/base/ascii.h"
#include "platform/base/log.h"
#include "platform/core/input.h"
#include "platform/core/startup.h"
#include "platform/core/static_reset.h"
#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/render/render_system.h"
#include "services/analytics/analytics.h"
#include "services/analytics/config.h"
#include "services/analytics/remote_config_names.h"
#include "services/bridge/proxy.h"
#include "services/loader/loader.h"

namespace Infrastructure {

namespace {

constexpr const char* kLog = "[Ad]";

struct AdState {
    bool banner = false;
    bool freezeTime = true;
    bool bannerVisibility = false;
    Ad::CanShowPredicate canShow;
    Ad::Fallback fallback;
    // The open advertisement: its caller's callback and the time scale in force before it.
    bool showing = false;
    float scaleBefore = 1;
    std::function<void(bool)> pending;
};

AdState& State() {
    static AdState state;
    static const bool registered = [] {
        eng::RegisterStaticReset([] { State() = AdState{}; });
        return true;
    }();
    (void)registered;
    return state;
}

// Runs a caller's callback; what it throws is logged, never passed on into the bridge's queue.
template <class F>
void Guarded(const char* what, F&& call) {
    try {
        call();
    } catch (const std::exception& e) {
        eng::Log::Error(std::string(kLog) + " " + what + " callback failed: " + e.what());
    } catch (...) {
        eng::Log::Error(std::string(kLog) + " " + what + " callback failed");
    }
}

void OpenNoAdPopup() {
    Torvik::Popup_Confirm* popup = Torvik::GameManager::OpenPopup<Torvik::Popup_Confirm>();
    if (popup == nullptr) {
        eng::Log::Warning(std::string(kLog) +
                          " The confirmation popup could not be opened: " + std::string(Ad::kNoAdText));
        return;
    }
    popup->Setup(Ad::kNoAdText, true, false, nullptr);
}

} // namespace

std::string Ad::AdTypeToString(Type type) {
    switch (type) {
    case Type::Interstitial:
        return "interstitial";
    case Type::Rewarded:
        return "rewarded";
    case Type::Banner:
        return "banner";
    default:
        return "";
    }
}

Ad::Type Ad::StringToAdType(std::string_view text) {
    const std::string lower = eng::AsciiLower(text);
    if (lower == "interstitial") {
        return Type::Interstitial;
    }
    if (lower == "rewarded") {
        return Type::Rewarded;
    }
    if (lower == "banner") {
        return Type::Banner;
    }
    return Type::Null;
}

const Ad::Place& Ad::Place::Banner() {
    static const Place banner(Type::Banner, "banner");
    return banner;
}

bool Ad::Banner() {
    return State().banner;
}

void Ad::SetBanner(bool allowed) {
    State().banner = allowed;
}

bool Ad::FreezTimeWhenShowingAd() {
    return State().freezeTime;
}

void Ad::SetFreezTimeWhenShowingAd(bool freeze) {
    State().freezeTime = freeze;
}

void Ad::SetCanShow(CanShowPredicate predicate) {
    State().canShow = std::move(predicate);
}

bool Ad::CanShowAdPlace(const Place& place) {
    const CanShowPredicate& canShow = State().canShow;
    return canShow ? canShow(place) : true;
}

bool Ad::IsOnline() {
    return Nimbet::Proxy::Ad::IsOnline();
}

bool Ad::IsLoaded(Type type) {
    if (Nimbet::Proxy::Ad::IsReady(AdTypeToString(type))) {
        return true;
    }
    const Fallback& fallback = State().fallback;
    return fallback.available ? fallback.available() : false;
}

void Ad::SetFallback(Fallback fallback) {
    State().fallback = std::move(fallback);
}

bool Ad::Showing() {
    return State().showing;
}

void Ad::ShowInterstitial(const Place& place, std::function<void()> callback) {
    if (place.type != Type::Interstitial) {
        eng::Log::Error("Type mismatch on Ad.ShowInterstitial(" + eng::ToJson(place) + ")!");
        return;
    }
    ShowInternal(place, [callback = std::move(callback)](bool) {
        if (callback) {
            Guarded("ShowInterstitial", callback);
        }
    });
}

void Ad::ShowRewarded(const Place& place, std::function<void(bool rewarded)> callback) {
    if (place.type != Type::Rewarded) {
        eng::Log::Error("Type mismatch on Ad.ShowRewarded(" + eng::ToJson(place) + ")!");
        return;
    }
    ShowInternal(place, [callback = std::move(callback)](bool rewarded) {
        if (!rewarded) {
            OpenNoAdPopup();
        }
        if (callback) {
            Guarded("ShowRewarded", [&] { callback(rewarded); });
        }
    });
}

void Ad::ShowInternal(const Place& place, std::function<void(bool)> callback) {
    if (!CanShowAdPlace(place)) {
        Guarded("show", [&] { callback(false); });
        return;
    }
    AdState& state = State();
    if (state.showing) {
        // The open one keeps its handler and its remembered scale.
        eng::Log::Warning(std::string(kLog) + " " + place.name + " refused: another advertisement is open");
        Guarded("show", [&] { callback(false); });
        return;
    }
    Analytics::Design::UpdateDefaultParams();
    state.showing = true;
    state.scaleBefore = eng::Time::TimeScale();
    state.pending = std::move(callback);
    Nimbet::Proxy::Events::OnAdClosed = &Ad::OnClosed;
    if (state.freezeTime) {
        eng::Time::SetTimeScale(0);
    }
    Nimbet::Proxy::Ad::Show(AdTypeToString(place.type), place.name);
}

void Ad::OnClosed(const std::string& json) {
    Nimbet::Proxy::Events::OnAdClosed = nullptr;
    if (!State().showing) {
        return;
    }
    AdClosedResult result;
    if (eng::Result read = eng::FromJson(json, result); !read) {
        eng::Log::Error(std::string(kLog) + " OnAdClosed: " + read.Message());
    }
    if (result.displayed == "true") {
        Finish(result.reward_earned == "true");
        return;
    }
    // The network displayed nothing: the fallback answers once, maybe later.
    auto answered = std::make_shared<bool>(false);
    auto done = [answered](bool displayed, bool watched) {
        if (*answered) {
            return;
        }
        *answered = true;
        Finish(displayed && watched);
    };
    const Fallback& fallback = State().fallback;
    if (!fallback.display) {
        done(false, false);
        return;
    }
    try {
        fallback.display(done);
    } catch (const std::exception& e) {
        eng::Log::Error(std::string(kLog) + " The fallback failed: " + e.what());
        done(false, false);
    }
}

void Ad::Finish(bool result) {
    AdState& state = State();
    if (!state.showing) {
        return;
    }
    state.showing = false;
    std::function<void(bool)> callback = std::move(state.pending);
    state.pending = nullptr;
    // Before the callback, so that a show it starts remembers the restored scale.
    eng::Time::SetTimeScale(state.scaleBefore);
    if (callback) {
        callback(result);
    }
}

// --- Banner ---

bool Ad::BannerVisibility() {
    return State().bannerVisibility;
}

float Ad::ClampBannerHeight(float fraction) {
    if (std::isnan(fraction)) {
        return 0;
    }
    return std::clamp(fraction, 0.0f, 1.0f);
}

Ad::Strip Ad::BackdropStrip(int screenWidth, int screenHeight, float heightFraction) {
    const int height =
        static_cast<int>(std::lround(ClampBannerHeight(heightFraction) * static_cast<float>(screenHeight)));
    return {0, 0, screenWidth, height};
}

void Ad::UpdateBanner() {
    AdState& state = State();
    if (state.banner && CanShowAdPlace(Place::Banner())) {
        if (!state.bannerVisibility) {
            state.bannerVisibility = true;
            Nimbet::Proxy::Ad::Show(AdTypeToString(Type::Banner), std::string(kBannerPlacement));
        }
    } else if (state.bannerVisibility) {
        state.bannerVisibility = false;
        Nimbet::Proxy::Ad::Hide(AdTypeToString(Type::Banner));
    }
}

void Ad::BannerKeeper::Start() {
    StartRoutine(Keep());
}

eng::Routine Ad::BannerKeeper::Keep() {
    for (;;) {
        UpdateBanner();
        co_await eng::WaitForSecondsRealtime{kBannerPeriodSeconds};
    }
}

void Ad::BannerKeeper::LateUpdate() {
    if (!BannerVisibility()) {
        return;
    }
    eng::RenderSystem* renderer = eng::RenderSystem::Current();
    if (renderer == nullptr) {
        return;
    }
    const eng::Vector2 screen = eng::Input::ScreenSize();
    const Strip strip =
        BackdropStrip(static_cast<int>(screen.x), static_cast<int>(screen.y), Config::AdPlaces().bannerHeight);
    renderer->DrawOverlayRect({static_cast<float>(strip.x), static_cast<float>(strip.y),
                               static_cast<float>(strip.width), static_cast<float>(strip.height)},
                              eng::Color::Black());
}

// --- Start-up ---

void Ad::RegisterStartupHooks() {
    eng::Startup::Add(eng::StartupPhase::AfterSceneLoad, "Ad.Initialize", &Ad::Initialize);
}

void Ad::Initialize() {
    eng::Log::Info("[Ad] Initialized ");
    Loader::AddOnLoadCompleted([] {
        float& height = Config::AdPlaces().bannerHeight;
        height =
            ClampBannerHeight(Analytics::RemoteConfig::Get(std::string(RemoteConfigNames::kAdBannerHeight), height));
        eng::World& world = eng::World::Current();
        eng::SceneObject* keeper = world.CreateObject("Ad.BannerKeeper");
        world.MakePersistent(keeper);
        keeper->AddComponent<BannerKeeper>();
    });
}

} // namespace Infrastructure
