#pragma once
// The device's services, chosen once at start-up: the desktop implementations for a windowed run,
// the null (recording) ones for tests and headless runs. Nothing installed means the null ones, and
// the world's static reset (between tests) brings them back.
//
// Thread-safety: Install at start-up, before other threads use the services; the getters may be
// called from any thread, and what they return stays valid while it is held, even across Install.

#include <memory>

#include "platform/device/address_opener.h"
#include "platform/device/machine_identity.h"
#include "platform/device/notifications.h"
#include "platform/device/screen_capture.h"
#include "platform/device/sharing.h"
#include "platform/device/vibrator.h"

namespace eng {

enum class DeviceKind { Desktop, Null };

struct DeviceServices {
    std::shared_ptr<Vibrator> vibrator;
    std::shared_ptr<AddressOpener> addressOpener;
    std::shared_ptr<MachineIdentity> machineIdentity;
    std::shared_ptr<Notifications> notifications;
    std::shared_ptr<Sharing> sharing;
    std::shared_ptr<ScreenCapture> screenCapture;

    // Desktop: RecordingVibrator, SystemAddressOpener, SystemMachineIdentity, DesktopNotifications,
    // DesktopSharing, DesktopScreenCapture. Null: NullVibrator, RecordingAddressOpener,
    // FixedMachineIdentity, RecordingNotifications, RecordingSharing, RecordingScreenCapture.
    static DeviceServices Create(DeviceKind kind);
};

class Device {
public:
    static void Install(DeviceKind kind);
    // Installs these services; a member left empty gets its null implementation (tests with doubles).
    static void Install(DeviceServices services);

    static std::shared_ptr<eng::Vibrator> Vibrator();
    static std::shared_ptr<eng::AddressOpener> AddressOpener();
    static std::shared_ptr<eng::MachineIdentity> MachineIdentity();
    static std::shared_ptr<eng::Notifications> Notifications();
    static std::shared_ptr<eng::Sharing> Sharing();
    static std::shared_ptr<eng::ScreenCapture> ScreenCapture();

    // Where the desktop capture sends its requests (the app installs the renderer's); ignored when
    // the installed capture is not the desktop one.
    static void SetCaptureFunction(DesktopScreenCapture::CaptureFunction function);
};

} // namespace eng
