#pragma once
// A picture of the next frame drawn, written to a file (PNG).
//
// The device layer sits below the renderer, so the desktop implementation only forwards each request
// to the capture function the app installs once the renderer exists; without one, a request fails
// at once. The null implementation (tests, headless runs) records the path and reports a failure,
// since nothing is drawn. `done` (may be empty) is called exactly once, on the main thread, with the
// outcome; a request made before the previous one finished is the capture function's to queue.

#include <filesystem>
#include <functional>
#include <vector>

#include "platform/base/result.h"

namespace eng {

using CaptureDone = std::function<void(const Result&)>;

class ScreenCapture {
public:
    virtual ~ScreenCapture() = default;
    virtual void CaptureNextFrame(const std::filesystem::path& path, CaptureDone done) = 0;
};

class DesktopScreenCapture final : public ScreenCapture {
public:
    // What the renderer does with a request; it must call `done` once. Empty: requests fail.
    using CaptureFunction = std::function<void(const std::filesystem::path& path, CaptureDone done)>;
    void SetCaptureFunction(CaptureFunction function) { capture_ = std::move(function); }
    void CaptureNextFrame(const std::filesystem::path& path, CaptureDone done) override;

private:
    CaptureFunction capture_;
};

class RecordingScreenCapture final : public ScreenCapture {
public:
    void CaptureNextFrame(const std::filesystem::path& path, CaptureDone done) override;
    const std::vector<std::filesystem::path>& Requests() const { return requests_; }

private:
    std::vector<std::filesystem::path> requests_;
};

} // namespace eng
