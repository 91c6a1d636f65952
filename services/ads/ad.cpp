#include "services/ads/ad.h"

#include "platform/base/ascii.h"
#include "platform/core/static_reset.h"

namespace Infrastructure {

namespace {

struct AdState {
    bool banner = false;
    bool freezeTime = true;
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

} // namespace Infrastructure
