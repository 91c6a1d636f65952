#include "framework/config/app_info.h"

#include <openssl/evp.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <memory>

#include "platform/base/log.h"
#include "platform/core/static_reset.h"
#include "platform/storage/files.h"

namespace Torvik {

namespace {

AppInfo& Settings() {
    static AppInfo info;
    return info;
}

std::string Trimmed(std::string_view s) {
    std::size_t begin = 0;
    std::size_t end = s.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(s[begin]))) {
        ++begin;
    }
    while (end > begin && std::isspace(static_cast<unsigned char>(s[end - 1]))) {
        --end;
    }
    return std::string(s.substr(begin, end - begin));
}

std::string SystemHostName() {
    std::array<char, 256> buffer{};
    if (::gethostname(buffer.data(), buffer.size() - 1) != 0) {
        return {};
    }
    return buffer.data();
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
    return MachineDeviceId(info.packageId);
}

std::string MachineDeviceId(std::string_view packageId, const MachineIdSources& sources) {
    std::string machine;
    for (const std::filesystem::path& file : sources.files) {
        eng::ResultOf<std::string> text = eng::ReadAllText(file);
        if (text) {
            machine = Trimmed(*text);
            if (!machine.empty()) {
                break;
            }
        }
    }
    if (machine.empty()) {
        machine = Trimmed(sources.hostName ? sources.hostName() : SystemHostName());
    }
    if (machine.empty()) {
        eng::Log::Warning("AppInfo: the machine has no identifier and no host name; the device id is a constant");
    }
    std::string material(packageId);
    material += '\n';
    material += machine;
    return Sha256Hex32(material);
}

} // namespace Torvik
