#include "game/config/profile.h"

#include <cstdint>
#include <stdexcept>

#include "platform/core/startup.h"
#include "platform/core/static_reset.h"
#include "services/analytics/analytics.h"

namespace Orra {

namespace {

using Provider = Infrastructure::Analytics::Provider;

// Whether ProfileModel was registered in this run. Cleared with the other statics, because the
// infrastructure profile goes back to its plain record then.
bool& Registered() {
    static bool* registered = [] {
        auto* flag = new bool(false);
        eng::RegisterStaticReset([flag] { *flag = false; });
        return flag;
    }();
    return *registered;
}

void SendSkinEvent(const char* eventName, int skinId) {
    Infrastructure::Analytics::Design::NewEvent(Provider::Default, eventName, true,
                                                {"skin_id", static_cast<std::int32_t>(skinId)});
}

} // namespace

void Profile::Initialize() {
    if (Registered()) {
        return;
    }
    Registered() = true;
    Infrastructure::Profile::SetDataType<ProfileModel>();
}

void Profile::RegisterStartupHooks() {
    eng::Startup::Add(eng::StartupPhase::BeforeSceneLoad, "Orra.Profile.Initialize", &Profile::Initialize);
}

ProfileModel& Profile::Data() {
    if (ProfileModel* model = Infrastructure::Profile::GetData<ProfileModel>()) {
        return *model;
    }
    throw std::logic_error("Orra::Profile: the live profile record is a " + Infrastructure::Profile::Data().TypeName() +
                           ", not a ProfileModel (Orra::Profile::Initialize has not run)");
}

int Profile::CampaignLevel() {
    return Data().campainLevel;
}

void Profile::SetCampaignLevel(int v) {
    Data().campainLevel = v;
}

void Profile::SetSkinId(int id) {
    Data().skinId = id;
    SendSkinEvent("use_skin", id);
}

std::string Profile::SkinItem(int id) {
    return "Skin_" + std::to_string(id);
}

bool Profile::HasSkin(int id) {
    return Infrastructure::Profile::Items::Exist(SkinItem(id));
}

bool Profile::UnlockSkin(int skinId) {
    // Reported on every unlock, also for a skin that is owned already.
    SendSkinEvent("unlock_skin", skinId);
    return Infrastructure::Profile::Items::Add(SkinItem(skinId));
}

int Profile::CountLevelStart() {
    ProfileModel& data = Data();
    if (!data.currentLevelFlag) {
        ++data.currentLevel;
        data.currentLevelFlag = true;
    }
    return data.currentLevel;
}

bool Profile::IsBonusLevel() {
    const Model::BonusConfig& bonus = Config::StaticData().bonus;
    ProfileModel& data = Data();
    // 64-bit: a level far from minLevel must not overflow the difference.
    const std::int64_t level = Infrastructure::Profile::Level();
    const std::int64_t sinceMin = level - bonus.minLevel;
    const bool qualifies = sinceMin >= 0 && (bonus.interval <= 0 ? sinceMin == 0 : sinceMin % bonus.interval == 0);
    if (!qualifies) {
        data.bonusFlag = false;
        return false;
    }
    if (data.bonusFlag) {
        return false;
    }
    data.bonusFlag = true;
    return true;
}

} // namespace Orra
