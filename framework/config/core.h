#pragma once
// The framework's own configuration asset ("Configs/Core") and the core services built on it: the
// hashed device identifier, MD5, the additive byte cipher of the object files and the game's short name.
//
// The cipher only obfuscates: its key ships inside every copy of the game. Nothing that must stay
// secret (credentials, tokens) belongs in files enciphered with it.
//
// The asset authors the key text and the salt. The repository carries a development pair (marked as
// such in resources/Configs/Core.json); a release package takes its pair from the build
// (cmake/ReleaseCore.cmake). Neither the texts nor anything derived from them is ever logged.
//
// Main thread only; the lazy load is not guarded.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data/fields.h"

namespace Torvik {

class Core {
public:
    // The two texts the cipher key and the hashes derive from. The defaults only ask for real values.
    struct SecurityOptions {
        std::string cryptokey = "Enter your key text now";
        std::string salt = "Enter a salt";
        ENG_FIELDS(cryptokey, salt)
    };

    // The framework's version; reading it loads nothing.
    static constexpr std::string_view Version = "7.1.9";
    // Key texts of the committed development pair start with this; see cmake/ReleaseCore.cmake.
    static constexpr std::string_view kDevelopmentKeyMarker = "dev-only-";

    // Authored in the asset; both texts are emptied once the derived values are computed.
    SecurityOptions securityOptions;
    // The platform's device identifier, as reported (AppInfo::DeviceIdentifier).
    std::string baseDeviceId;
    // ComputeMD5(baseDeviceId, salt).
    std::string deviceId;
    // ComputeMD5(salt, salt).
    std::string hashsalt;
    // The key text's ASCII bytes followed by hashsalt: never shorter than 32 bytes.
    std::vector<std::uint8_t> cryptoKey;

    ENG_FIELDS(securityOptions)

    // The loaded asset, initialised on first use (exactly once per run).
    static Core& Instance();
    // Whether Instance() has run; for checks that something does not load the asset.
    static bool Loaded();

    static const std::string& BaseDeviceId() { return Instance().baseDeviceId; }
    static const std::string& DeviceId() { return Instance().deviceId; }
    static const std::string& Salt() { return Instance().hashsalt; }
    static const std::vector<std::uint8_t>& CryptoKey() { return Instance().cryptoKey; }

    // Set during initialisation from AppInfo; writable for ports that learn it later.
    static const std::string& GameName();
    static void SetGameName(std::string name);

    // 32 upper-case hexadecimal digits of MD5 over `str` followed by `salt`, each taken as ASCII: every
    // character outside 7-bit ASCII (a UTF-8 sequence, or a stray byte) counts as one '?'.
    static std::string ComputeMD5(std::string_view str, std::string_view salt);

    // Output byte i = input byte i plus (Encrypt) or minus (Decrypt) key byte i mod n, modulo 256; the
    // key position starts at 0 on every call. The one-argument forms use CryptoKey().
    static std::vector<std::uint8_t> Encrypt(std::span<const std::uint8_t> data);
    static std::vector<std::uint8_t> Decrypt(std::span<const std::uint8_t> data);
    static std::vector<std::uint8_t> Encrypt(std::span<const std::uint8_t> data, std::span<const std::uint8_t> key);
    static std::vector<std::uint8_t> Decrypt(std::span<const std::uint8_t> data, std::span<const std::uint8_t> key);

    // The last non-empty piece of the dot-separated identifier, else the product name without spaces
    // in lower case ("com.quendal.orra" -> "orra"; "", "My Robot Game" -> "myrobotgame").
    static std::string GetGameName(std::string_view identifier, std::string_view productName);

    // Forgets the loaded asset and the game name (registered with the world's static reset).
    static void ResetForTests();

private:
    void Initialize();
};

} // namespace Torvik
