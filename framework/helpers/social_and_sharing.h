#pragma once
// Opening outside addresses: the store page of the game and any page the game links to.
//
// Addresses may come from remote configuration, so only absolute http and https addresses without
// blanks or control characters are opened; the device's address opener (eng::Device) then hands them
// to the system as one argument: no shell ever sees them.

#include <functional>
#include <string>
#include <string_view>

namespace Torvik {

class SocialAndSharing {
public:
    struct StorePageType {
        // Followed by the package identifier, e.g. "https://store.example/app?id=".
        std::string addressPrefix;
        std::string packageId;
    };
    // What actually opens an address; returns false when it failed. Defaults to the device's opener.
    using Opener = std::function<bool(const std::string& address)>;

    static void SetStorePage(StorePageType page);
    static const StorePageType& StorePage();
    static void SetOpener(Opener opener);

    // Opens the store page of the game (prefix + package id). False when not configured or refused.
    static bool OpenPage();
    // Opens an http or https address; anything else is refused with a warning. False when refused
    // or when the opener failed.
    static bool OpenAddress(std::string_view address);
    // Whether OpenAddress would accept the address.
    static bool IsOpenableAddress(std::string_view address);
};

} // namespace Torvik
