#pragma once
// Handing a text or a file to the system's share sheet.
//
// The desktop has no share sheet: it copies what would be shared into "shared/" of the persistent
// data directory, under a name that is not taken yet ("text.txt", "text-1.txt", ...). A shared
// file keeps only its own file name, reduced to letters, digits, '.', '-' and '_', so the copy always
// lands inside that folder; a caption goes beside it as "<copy>.txt". The null implementation
// (tests, headless runs) records each request and writes nothing.
// Each call returns where the copy landed (empty from the null implementation) or why it failed.
// Thread-safety: any thread (two shares at once may pick the same free name; the later one wins).

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.h"

namespace eng {

class Sharing {
public:
    virtual ~Sharing() = default;
    virtual ResultOf<std::filesystem::path> ShareText(std::string_view text) = 0;
    // `caption` may be empty (no caption).
    virtual ResultOf<std::filesystem::path> ShareFile(const std::filesystem::path& file, std::string_view caption) = 0;
};

class DesktopSharing final : public Sharing {
public:
    static constexpr const char* kFolder = "shared";

    ResultOf<std::filesystem::path> ShareText(std::string_view text) override;
    ResultOf<std::filesystem::path> ShareFile(const std::filesystem::path& file, std::string_view caption) override;
    // Writes `text` into the folder under `fileName` (made safe and free as above).
    static ResultOf<std::filesystem::path> SaveText(std::string_view fileName, std::string_view text);
};

class RecordingSharing final : public Sharing {
public:
    struct Request {
        std::string text; // the text, or the caption of a file
        std::filesystem::path file;
        bool operator==(const Request&) const = default;
    };
    ResultOf<std::filesystem::path> ShareText(std::string_view text) override {
        requests_.push_back({std::string(text), {}});
        return std::filesystem::path();
    }
    ResultOf<std::filesystem::path> ShareFile(const std::filesystem::path& file, std::string_view caption) override {
        requests_.push_back({std::string(caption), file});
        return std::filesystem::path();
    }
    const std::vector<Request>& Requests() const { return requests_; }

private:
    std::vector<Request> requests_;
};

} // namespace eng
