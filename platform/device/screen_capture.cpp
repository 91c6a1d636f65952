#include "platform/device/screen_capture.h"

namespace eng {

void DesktopScreenCapture::CaptureNextFrame(const std::filesystem::path& path, CaptureDone done) {
    if (capture_) {
        capture_(path, done ? std::move(done) : CaptureDone([](const Result&) {}));
        return;
    }
    if (done) {
        done(Result::Fail("no renderer to capture " + path.string()));
    }
}

void RecordingScreenCapture::CaptureNextFrame(const std::filesystem::path& path, CaptureDone done) {
    requests_.push_back(path);
    if (done) {
        done(Result::Fail("nothing is drawn, " + path.string() + " not written"));
    }
}

} // namespace eng
