#include "game/config/config.h"

#include <exception>
#include <string>

#include "platform/base/log.h"
#include "platform/math/random.h"

namespace Orra {

namespace {

bool IsWebAddress(std::string_view address) {
    return address.starts_with("https://") || address.starts_with("http://");
}

// The settings screen opens these addresses; anything but a web address is refused.
eng::Result CheckSocials(const Model::Socials& socials) {
    const std::pair<const char*, const std::string*> addresses[] = {
        {"privacyPolicyUrl", &socials.privacyPolicyUrl},
        {"instagramUrlGlobal", &socials.instagramUrlGlobal},
        {"instagramUrlIran", &socials.instagramUrlIran},
        {"youtubeUrlGlobal", &socials.youtubeUrlGlobal},
    };
    for (const auto& [name, address] : addresses) {
        if (!address->empty() && !IsWebAddress(*address)) {
            return eng::Result::Fail(std::string("socials.") + name + " is not an http or https address");
        }
    }
    return eng::Result::Ok();
}

} // namespace

float Model::MoneyCollector::RandomHeight() const {
    return eng::Random::Global().Range(minMaxHieght.x, minMaxHieght.y);
}

void Config::OnInitialize() {
    dynamicModel = LoadData(dynamicModel);
}

void Config::Save() {
    SaveData(Instance().dynamicModel);
}

void Config::Save(std::string_view json) {
    if (json.size() < 2) {
        return;
    }
    Model::DynamicModel replacement;
    eng::Result read = eng::FromJson(json, replacement);
    if (read.IsOk()) {
        read = CheckSocials(replacement.socials);
    }
    if (!read.IsOk()) {
        eng::Log::Error("[Config] The dynamic configuration was not replaced: " + read.Message());
        return;
    }
    Instance().dynamicModel = std::move(replacement);
    Save();
}

} // namespace Orra
