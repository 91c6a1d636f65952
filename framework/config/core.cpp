#include "framework/config/core.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>

#include "framework/config/app_info.h"
#include "framework/config/static_config.h"
#include "platform/base/ascii.h"
#include "platform/base/log.h"
#include "platform/core/static_reset.h"
#include "platform/data/utf8.h"

namespace Torvik {

namespace {

struct CoreState {
    std::unique_ptr<Core> instance;
    std::string gameName;
    bool resetRegistered = false;
};

CoreState& State() {
    static CoreState state;
    return state;
}

// Every character outside 7-bit ASCII becomes one '?': a whole well-formed UTF-8 sequence, or a single
// byte that is not part of one.
std::string ToAscii(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            out += static_cast<char>(byte);
            ++i;
            continue;
        }
        const std::size_t length = eng::utf8::SequenceLength(text, i);
        out += '?';
        i += length == 0 ? 1 : length;
    }
    return out;
}

void Wipe(std::string& text) {
    std::fill(text.begin(), text.end(), '\0');
    text.clear();
    text.shrink_to_fit();
}

std::vector<std::uint8_t> Apply(std::span<const std::uint8_t> data, std::span<const std::uint8_t> key, bool add) {
    std::vector<std::uint8_t> out(data.size());
    if (key.empty()) {
        std::copy(data.begin(), data.end(), out.begin());
        return out;
    }
    for (std::size_t i = 0; i < data.size(); ++i) {
        const unsigned k = key[i % key.size()];
        const unsigned b = data[i];
        out[i] = static_cast<std::uint8_t>((add ? b + k : b - k) & 0xFFu);
    }
    return out;
}

} // namespace

Core& Core::Instance() {
    CoreState& state = State();
    if (!state.instance) {
        if (!state.resetRegistered) {
            eng::RegisterStaticReset(&Core::ResetForTests);
            state.resetRegistered = true;
        }
        auto core = std::make_unique<Core>();
        eng::ResultOf<eng::json::Value> doc = StaticConfigBase::LoadAssetDocument("Core");
        if (!doc) {
            eng::Log::Error("Configuration asset \"Configs/Core\" is not packaged or unreadable; stored files "
                            "use a placeholder key (" +
                            doc.Message() + ")");
        } else if (eng::Result r = eng::ReadValue(*doc, *core); !r) {
            eng::Log::Error("Configuration asset \"Configs/Core\": " + r.Message());
        }
        // Stored before the derived values are computed, so nothing in there can load it twice.
        state.instance = std::move(core);
        state.instance->Initialize();
    }
    return *state.instance;
}

bool Core::Loaded() {
    return State().instance != nullptr;
}

void Core::Initialize() {
    const std::string& salt = securityOptions.salt;
#ifdef NDEBUG
    if (std::string_view(securityOptions.cryptokey).starts_with(kDevelopmentKeyMarker)) {
        eng::Log::Warning("Core: this build uses the development key pair; release packages take theirs from the "
                          "build (cmake/ReleaseCore.cmake)");
    }
#endif
    baseDeviceId = AppInfo::DeviceIdentifier();
    deviceId = ComputeMD5(baseDeviceId, salt);
    hashsalt = ComputeMD5(salt, salt);
    const std::string keyText = ToAscii(securityOptions.cryptokey);
    cryptoKey.assign(keyText.begin(), keyText.end());
    cryptoKey.insert(cryptoKey.end(), hashsalt.begin(), hashsalt.end());
    // The plain texts are not kept. The key still begins with the key text, so this is no protection of
    // the key; it only keeps the texts out of dumps of the options.
    Wipe(securityOptions.cryptokey);
    Wipe(securityOptions.salt);
    const AppInfo& app = AppInfo::Current();
    State().gameName = GetGameName(app.packageId, app.productName);
}

const std::string& Core::GameName() {
    return State().gameName;
}

void Core::SetGameName(std::string name) {
    State().gameName = std::move(name);
}

std::string Core::ComputeMD5(std::string_view str, std::string_view salt) {
    const std::string input = ToAscii(str) + ToAscii(salt);
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1 ||
        EVP_DigestUpdate(ctx.get(), input.data(), input.size()) != 1 ||
        EVP_DigestFinal_ex(ctx.get(), digest.data(), &length) != 1 || length != 16) {
        // Only a broken crypto library gets here; an empty digest would make every key collide.
        eng::Log::Error("Core: MD5 is not available");
        return std::string(32, '0');
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(32);
    for (unsigned int i = 0; i < length; ++i) {
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 0x0F];
    }
    return out;
}

std::vector<std::uint8_t> Core::Encrypt(std::span<const std::uint8_t> data) {
    return Apply(data, CryptoKey(), true);
}

std::vector<std::uint8_t> Core::Decrypt(std::span<const std::uint8_t> data) {
    return Apply(data, CryptoKey(), false);
}

std::vector<std::uint8_t> Core::Encrypt(std::span<const std::uint8_t> data, std::span<const std::uint8_t> key) {
    return Apply(data, key, true);
}

std::vector<std::uint8_t> Core::Decrypt(std::span<const std::uint8_t> data, std::span<const std::uint8_t> key) {
    return Apply(data, key, false);
}

std::string Core::GetGameName(std::string_view identifier, std::string_view productName) {
    std::string_view last;
    std::size_t start = 0;
    while (start <= identifier.size()) {
        std::size_t dot = identifier.find('.', start);
        std::size_t end = dot == std::string_view::npos ? identifier.size() : dot;
        if (end > start) {
            last = identifier.substr(start, end - start);
        }
        if (dot == std::string_view::npos) {
            break;
        }
        start = dot + 1;
    }
    if (!last.empty()) {
        return std::string(last);
    }
    std::string name;
    for (char ch : productName) {
        if (ch != ' ') {
            name += eng::AsciiLower(ch);
        }
    }
    return name;
}

void Core::ResetForTests() {
    CoreState& state = State();
    state.instance.reset();
    state.gameName.clear();
}

} // namespace Torvik
