#include "framework/config/app_info.h"

#include <openssl/evp.h>

#include <array>
#include <memory>

#include "platform/base/log.h"
#include "platform/core/static_reset.h"
#include "platform/device/device.h"
#include "platform/storage/files.h"

namespace Torvik {

namespace {

AppInfo& Settings() {
    static AppInfo info;
    return info;
}

std::string Sha256Hex32(std::string_view text) {
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1 ||
        EVP_DigestUpdate(ctx.get(), text.data(), text.size()) != 1 ||
        EVP_DigestFinal_ex(ctx.get(), digest.data(), &length) != 1) {
        return {};
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < 16 && i < length; ++i) {
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 0x0F];
    }
    return out;
}

} // namespace

const AppInfo& AppInfo::Current() {
    return Settings();
}

void AppInfo::Set(AppInfo info) {
    static const bool registered = [] {
        eng::RegisterStaticReset([] { Settings() = AppInfo{}; });
        return true;
    }();
    (void)registered;
    Settings() = std::move(info);
}

std::string AppInfo::DeviceIdentifier() {
    const AppInfo& info = Current();
    if (info.deviceIdSource) {
        return info.deviceIdSource();
    }
    return DeviceIdFromMachine(info.packageId, eng::Device::MachineIdentity()->Identifier());
}

std::string MachineDeviceId(std::string_view packageId, const MachineIdSources& sources) {
    return DeviceIdFromMachine(packageId, eng::SystemMachineIdentity(sources).Identifier());
}

std::string DeviceIdFromMachine(std::string_view packageId, std::string_view machineId) {
    if (machineId.empty()) {
        eng::Log::Warning("AppInfo: the machine has no identifier and no host name; the device id is a constant");
    }
    std::string material(packageId);
    material += '\n';
    material += machineId;
    return Sha256Hex32(material);
}

} // namespace Torvik
