#pragma once
// Advertisements at named places. This holds the place records the game configures and the flags the
// rest of the game reads and writes (banners allowed, game time frozen while an advertisement is
// open); showing advertisements through the native plug-in builds on them.
//
// Main thread only.

#include <cstdint>
#include <string>
#include <string_view>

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

    // Banners allowed. Set when loading completes (unless in debug mode), cleared by debug mode.
    static bool Banner();
    static void SetBanner(bool allowed);
    // Whether the time scale drops to 0 while an advertisement is open.
    static bool FreezTimeWhenShowingAd();
    static void SetFreezTimeWhenShowingAd(bool freeze);
};

} // namespace Infrastructure
