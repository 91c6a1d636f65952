#include "platform/device/device.h"

#include <mutex>

#include "platform/core/static_reset.h"

namespace eng {

namespace {

std::mutex gMutex;

DeviceServices& Installed() {
    static DeviceServices services = DeviceServices::Create(DeviceKind::Null);
    return services;
}

// Tests start from the null services; registered once, on the first use.
void RegisterReset() {
    static std::once_flag once;
    std::call_once(once, [] { RegisterStaticReset([] { Device::Install(DeviceKind::Null); }); });
}

template <class T>
std::shared_ptr<T> Get(std::shared_ptr<T> DeviceServices::*member) {
    RegisterReset();
    std::lock_guard lock(gMutex);
    return Installed().*member;
}

template <class T>
void FillIn(std::shared_ptr<T>& slot, const std::shared_ptr<T>& fallback) {
    if (!slot) {
        slot = fallback;
    }
}

} // namespace

DeviceServices DeviceServices::Create(DeviceKind kind) {
    DeviceServices s;
    if (kind == DeviceKind::Desktop) {
        s.vibrator = std::make_shared<RecordingVibrator>();
        s.addressOpener = std::make_shared<SystemAddressOpener>();
        s.machineIdentity = std::make_shared<SystemMachineIdentity>();
        s.notifications = std::make_shared<DesktopNotifications>();
        s.sharing = std::make_shared<DesktopSharing>();
        s.screenCapture = std::make_shared<DesktopScreenCapture>();
    } else {
        s.vibrator = std::make_shared<NullVibrator>();
        s.addressOpener = std::make_shared<RecordingAddressOpener>();
        s.machineIdentity = std::make_shared<FixedMachineIdentity>();
        s.notifications = std::make_shared<RecordingNotifications>();
        s.sharing = std::make_shared<RecordingSharing>();
        s.screenCapture = std::make_shared<RecordingScreenCapture>();
    }
    return s;
}

void Device::Install(DeviceKind kind) {
    Install(DeviceServices::Create(kind));
}

void Device::Install(DeviceServices services) {
    RegisterReset();
    const bool complete = services.vibrator && services.addressOpener && services.machineIdentity &&
                          services.notifications && services.sharing && services.screenCapture;
    if (!complete) {
        const DeviceServices null = DeviceServices::Create(DeviceKind::Null);
        FillIn(services.vibrator, null.vibrator);
        FillIn(services.addressOpener, null.addressOpener);
        FillIn(services.machineIdentity, null.machineIdentity);
        FillIn(services.notifications, null.notifications);
        FillIn(services.sharing, null.sharing);
        FillIn(services.screenCapture, null.screenCapture);
    }
    std::lock_guard lock(gMutex);
    Installed() = std::move(services);
}

std::shared_ptr<Vibrator> Device::Vibrator() {
    return Get(&DeviceServices::vibrator);
}
std::shared_ptr<AddressOpener> Device::AddressOpener() {
    return Get(&DeviceServices::addressOpener);
}
std::shared_ptr<MachineIdentity> Device::MachineIdentity() {
    return Get(&DeviceServices::machineIdentity);
}
std::shared_ptr<Notifications> Device::Notifications() {
    return Get(&DeviceServices::notifications);
}
std::shared_ptr<Sharing> Device::Sharing() {
    return Get(&DeviceServices::sharing);
}
std::shared_ptr<ScreenCapture> Device::ScreenCapture() {
    return Get(&DeviceServices::screenCapture);
}

void Device::SetCaptureFunction(DesktopScreenCapture::CaptureFunction function) {
    const std::shared_ptr<eng::ScreenCapture> capture = ScreenCapture();
    if (auto* desktop = dynamic_cast<DesktopScreenCapture*>(capture.get())) {
        desktop->SetCaptureFunction(std::move(function));
    }
}

} // namespace eng
