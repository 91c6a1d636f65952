#include "framework/helpers/social_and_sharing.h"

#include "platform/base/ascii.h"
#include "platform/base/log.h"
#include "platform/core/static_reset.h"
#include "platform/device/device.h"

namespace Torvik {

namespace {

struct SharingState {
    SocialAndSharing::StorePageType page;
    SocialAndSharing::Opener opener;
};

SharingState& State() {
    static SharingState state = [] {
        eng::RegisterStaticReset([] { State() = SharingState{}; });
        return SharingState{};
    }();
    return state;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (eng::AsciiLower(text[i]) != prefix[i]) {
            return false;
        }
    }
    return true;
}

} // namespace

void SocialAndSharing::SetStorePage(StorePageType page) {
    State().page = std::move(page);
}

const SocialAndSharing::StorePageType& SocialAndSharing::StorePage() {
    return State().page;
}

void SocialAndSharing::SetOpener(Opener opener) {
    State().opener = std::move(opener);
}

bool SocialAndSharing::IsOpenableAddress(std::string_view address) {
    std::size_t schemeLength = 0;
    if (StartsWithNoCase(address, "https://")) {
        schemeLength = 8;
    } else if (StartsWithNoCase(address, "http://")) {
        schemeLength = 7;
    } else {
        return false;
    }
    if (address.size() == schemeLength) {
        return false; // no host
    }
    for (char c : address) {
        const auto b = static_cast<unsigned char>(c);
        if (b <= 0x20 || b == 0x7F) {
            return false;
        }
    }
    return true;
}

bool SocialAndSharing::OpenAddress(std::string_view address) {
    if (!IsOpenableAddress(address)) {
        eng::Log::Warning("[Utils] Refused to open an address that is not http or https");
        return false;
    }
    const std::string text(address);
    const Opener& opener = State().opener;
    const bool opened = opener ? opener(text) : eng::Device::AddressOpener()->Open(text);
    if (!opened) {
        eng::Log::Warning("[Utils] Could not open " + text);
    }
    return opened;
}

bool SocialAndSharing::OpenPage() {
    const StorePageType& page = State().page;
    if (page.addressPrefix.empty() || page.packageId.empty()) {
        eng::Log::Warning("[Utils] The store page is not configured");
        return false;
    }
    return OpenAddress(page.addressPrefix + page.packageId);
}

} // namespace Torvik
