#include "platform/device/sharing.h"

#include "platform/storage/directories.h"
#include "platform/storage/files.h"

namespace eng {

namespace {

// The last path component, reduced to characters that are safe in a file name.
std::string SafeFileName(std::string_view path, std::string_view fallback) {
    const std::size_t slash = path.find_last_of("/\\");
    std::string name(slash == std::string_view::npos ? path : path.substr(slash + 1));
    for (char& c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '-' || c == '_';
        if (!ok) {
            c = '_';
        }
    }
    if (name.empty() || name == "." || name == "..") {
        return std::string(fallback);
    }
    return name;
}

// "<stem>-<n><ext>" with the first n that is not taken yet.
std::filesystem::path FreeName(const std::filesystem::path& dir, const std::string& fileName) {
    const std::filesystem::path base(fileName);
    std::filesystem::path candidate = dir / base;
    std::error_code ec;
    for (int n = 1; std::filesystem::exists(candidate, ec); ++n) {
        candidate = dir / (base.stem().string() + "-" + std::to_string(n) + base.extension().string());
    }
    return candidate;
}

ResultOf<std::filesystem::path> SharedFolder() {
    auto data = StorageDirectories::PersistentDataPath();
    if (!data) {
        return ResultOf<std::filesystem::path>::Fail("no data directory to share into: " + data.Message());
    }
    std::filesystem::path dir = *data / DesktopSharing::kFolder;
    if (Result r = CreateDirectories(dir); !r) {
        return ResultOf<std::filesystem::path>::Fail(r.Message());
    }
    return dir;
}

} // namespace

ResultOf<std::filesystem::path> DesktopSharing::SaveText(std::string_view fileName, std::string_view text) {
    auto dir = SharedFolder();
    if (!dir) {
        return dir;
    }
    std::filesystem::path target = FreeName(*dir, SafeFileName(fileName, "text.txt"));
    if (Result r = WriteAllText(target, text); !r) {
        return ResultOf<std::filesystem::path>::Fail(r.Message());
    }
    return target;
}

ResultOf<std::filesystem::path> DesktopSharing::ShareText(std::string_view text) {
    return SaveText("text.txt", text);
}

ResultOf<std::filesystem::path> DesktopSharing::ShareFile(const std::filesystem::path& file, std::string_view caption) {
    auto dir = SharedFolder();
    if (!dir) {
        return dir;
    }
    std::filesystem::path target = FreeName(*dir, SafeFileName(file.string(), "file"));
    Result r = Copy(file, target);
    if (r && !caption.empty()) {
        r = WriteAllText(target.string() + ".txt", caption);
    }
    if (!r) {
        return ResultOf<std::filesystem::path>::Fail(r.Message());
    }
    return target;
}

} // namespace eng
