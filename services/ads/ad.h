#pragma once
// Advertisements at named places: interstitial and rewarded shows through the native plug-in (the
// bridge's "show" and its OnAdClosed answer), the banner kept at the bottom of the screen while
// banners are allowed, and game time frozen while an advertisement is open.
//
// One advertisement is open at a time. A show asked for while one is open is refused: its caller
// gets the "nothing shown" answer at once and the open one keeps its close handler, so the time
// scale remembered before the first show is the one restored. A place of the wrong type is an
// authoring error: logged, no plug-in call, and the caller's callback never runs. Each accepted or
// refused show calls its callback exactly once.
//
// When the network displayed nothing the fallback (cross promotion, not built in this system) is
// asked; its default answers "nothing displayed" at once. A close answer that does not parse counts
// as nothing displayed. If the plug-in never answers, the time scale stays 0: nothing here times out.
//
// Main thread only: the plug-in's answers arrive on its own thread and reach this class through the
// bridge's main-thread queue.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/core/component.h"
#include "platform/core/routine.h"
#include "platform/data/fields.h"

namespace Infrastructure {

class Ad {
public:
    enum class Type : std::int32_t { Null = 0, Interstitial = 1, Rewarded = 2, Banner = 3 };

    // "interstitial", "rewarded", "banner"; the empty text for Null and any other number.
    static std::string AdTypeToString(Type type);
    // The lower-cased text back to a type; anything else is Null.
    static Type StringToAdType(std::string_view text);

    // A placement: the name sent to the plug-in and the amount a profile earns with it.
    struct Place {
        Type type = Type::Null;
        std::string name;
        std::int32_t reward = 5;
        ENG_FIELDS(type, name, reward)

        Place() = default;
        Place(Type placeType, std::string placeName) : type(placeType), name(std::move(placeName)) {}

        static const Place& Banner();
    };

    // What the plug-in sends with OnAdClosed; each member is "true" or something else.
    struct AdClosedResult {
        std::string displayed;
        std::string reward_earned;
        ENG_FIELDS(displayed, reward_earned)
    };

    static constexpr std::string_view kNoAdText = "There's no AD available right now!";
    // The banner's placement as sent to the plug-in (not Place::Banner().name).
    static constexpr std::string_view kBannerPlacement = "main_banner";
    static constexpr double kBannerPeriodSeconds = 0.1; // real time between two banner checks

    // Banners allowed. Set when loading completes (unless in debug mode), cleared by debug mode.
    static bool Banner();
    static void SetBanner(bool allowed);
    // Whether the time scale drops to 0 while an advertisement is open.
    static bool FreezTimeWhenShowingAd();
    static void SetFreezTimeWhenShowingAd(bool freeze);

    // The application's say on whether a place may show; none installed answers true.
    using CanShowPredicate = std::function<bool(const Place&)>;
    static void SetCanShow(CanShowPredicate predicate);
    static bool CanShowAdPlace(const Place& place);

    // The plug-in's "isOnline" (true when the service is absent).
    static bool IsOnline();
    // The plug-in's "isReady" for the type, else whether the fallback has something to show. Asking
    // the fallback may advance its rotation: never poll this from UI.
    static bool IsLoaded(Type type);

    // `callback` (may be empty) runs once when the advertisement is over, whatever happened.
    static void ShowInterstitial(const Place& place, std::function<void()> callback);
    // `callback` (may be empty) receives whether the reward was earned. Before a false answer the
    // confirmation popup opens with kNoAdText and an OK button.
    static void ShowRewarded(const Place& place, std::function<void(bool rewarded)> callback);
    // From an accepted show to its close (the fallback included).
    static bool Showing();

    // What is shown when the network displayed nothing. `display` answers once through `done`
    // (displayed, watched to the end); `available` says whether it has something cached.
    struct Fallback {
        std::function<bool()> available;
        std::function<void(std::function<void(bool displayed, bool watched)> done)> display;
    };
    // An empty member restores its default (nothing available; "nothing displayed" at once).
    static void SetFallback(Fallback fallback);

    // The banner is currently asked of the plug-in.
    static bool BannerVisibility();

    // The backdrop behind the banner in the renderer's overlay pixels, whose origin is the bottom-left
    // corner with y up: full width, from the bottom edge up by `heightFraction` of the height rounded
    // to whole pixels. The fraction is clamped to 0..1.
    struct Strip {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        bool operator==(const Strip&) const = default;
    };
    static Strip BackdropStrip(int screenWidth, int screenHeight, float heightFraction);
    // Clamps a banner height fraction into 0..1 (NaN reads 0).
    static float ClampBannerHeight(float fraction);

    // Runs the banner routine and draws the backdrop; one lives on a persistent object from load
    // completion on.
    class BannerKeeper : public eng::Behaviour {
    public:
        void Start() override;
        void LateUpdate() override;

    private:
        static eng::Routine Keep();
    };

    // Logs "[Ad] Initialized " and, once loading completes, reads the remote banner height and
    // creates the banner keeper. Start-up phase 4, as "Ad.Initialize".
    static void Initialize();
    static void RegisterStartupHooks();
    // The banner routine's one pass: shows or hides the banner as the switch and the hook say.
    static void UpdateBanner();

private:
    static void ShowInternal(const Place& place, std::function<void(bool)> callback);
    static void OnClosed(const std::string& json);
    static void Finish(bool result);
};

} // namespace Infrastructure
