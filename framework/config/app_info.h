#pragma once
// Facts about the application that the framework reports or derives keys from: the package
// identifier, the product name, the version text and the device identifier.
//
// The defaults are the game's own values, so nothing has to be set for a normal run; a port or a test
// replaces them with Set() before the first use of Core (Core copies what it needs once).

#include <functional>
#include <string>
#include <string_view>

#include "platform/device/machine_identity.h"

namespace Torvik {

struct AppInfo {
    // Reverse-domain package identifier; its last piece is the game's short name.
    std::string packageId = "com.quendal.orra";
    std::string productName = "Orra";
    // The application's version text, as shown to players and sent in links.
    std::string version = "0.1.0";
    // The platform's unique device identifier. Empty: derived from the device's machine identity.
    std::function<std::string()> deviceIdSource;

    static const AppInfo& Current();
    // Replaces the settings; tests get the defaults back when the world's statics are reset.
    static void Set(AppInfo info);
    // deviceIdSource when set, else the hash below of packageId and eng::Device::machineIdentity()
    // (the fixed test identity unless the app installed the desktop device).
    static std::string DeviceIdentifier();
};

// Where the machine's identity is read from (platform/device/machine_identity.h).
using MachineIdSources = eng::MachineIdSources;

// A device identifier that stays the same across runs and across wipes of the app's data, because it
// comes from the machine and not from anything the app stores. The machine identifier is never handed
// out as it is (other programs may treat it as confidential): the result is 32 lower-case hexadecimal
// digits of SHA-256 over the package identifier and the machine identifier, so each app sees its own.
// This one reads the machine identity from `sources` (eng::SystemMachineIdentity).
std::string MachineDeviceId(std::string_view packageId, const MachineIdSources& sources = {});
// The same derivation from a machine identifier already read; an empty one is logged (the result is
// then a constant).
std::string DeviceIdFromMachine(std::string_view packageId, std::string_view machineId);

} // namespace Torvik
