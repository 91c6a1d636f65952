#include "framework/config/player_prefs_ex.h"

#include <openssl/evp.h>

#include <filesystem>

#include "framework/config/core.h"
#include "platform/storage/directories.h"
#include "platform/storage/files.h"

namespace Torvik {

namespace fs = std::filesystem;

namespace {

// Paths below the persistent-data directory come from fixed keys, but also from callers that take
// names from remote settings: anything that could leave the directory is refused.
bool IsSafeRelativePath(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos ||
        path.find('\0') != std::string_view::npos) {
        return false;
    }
    for (const fs::path& part : fs::path(path)) {
        if (part == "..") {
            return false;
        }
    }
    return fs::path(path).has_filename();
}

std::optional<fs::path> FullPath(std::string_view path, std::string& error) {
    if (!IsSafeRelativePath(path)) {
        error = "refused path '" + std::string(path) + "'";
        return std::nullopt;
    }
    eng::ResultOf<fs::path> dir = eng::StorageDirectories::persistentDataPath();
    if (!dir) {
        error = dir.message();
        return std::nullopt;
    }
    return *dir / fs::path(path);
}

std::span<const std::uint8_t> Bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

} // namespace

void PlayerPrefsEx::SaveData(std::string_view path, const std::vector<std::uint8_t>& data) {
    std::string error;
    std::optional<fs::path> full = FullPath(path, error);
    if (!full) {
        eng::Log::Error("Can't save the file: " + error);
        return;
    }
    if (eng::Result r = eng::CreateDirectories(full->parent_path()); !r) {
        eng::Log::Error("Can't save the file: " + r.message());
        return;
    }
    if (eng::Result r = eng::WriteAllBytes(*full, data); !r) {
        eng::Log::Error("Can't save the file: " + r.message());
    }
}

std::optional<std::vector<std::uint8_t>> PlayerPrefsEx::LoadData(std::string_view path) {
    std::string error;
    std::optional<fs::path> full = FullPath(path, error);
    if (!full) {
        eng::Log::Error("Can't read file: " + error);
        return std::nullopt;
    }
    eng::ResultOf<bool> exists = eng::Exists(*full);
    if (exists && !*exists) {
        return std::nullopt;
    }
    eng::ResultOf<std::vector<std::uint8_t>> bytes = eng::ReadAllBytes(*full);
    if (!bytes) {
        eng::Log::Error("Can't read file: " + bytes.message());
        return std::nullopt;
    }
    return std::move(*bytes);
}

std::string PlayerPrefsEx::EncryptString(std::string_view value) {
    const std::vector<std::uint8_t> enciphered = Core::Encrypt(Bytes(value));
    std::string out(4 * ((enciphered.size() + 2) / 3) + 1, '\0');
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), enciphered.data(),
                                        static_cast<int>(enciphered.size()));
    out.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
    return out;
}

std::string PlayerPrefsEx::EncryptName(std::string_view value) {
    std::string name = EncryptString(value);
    for (char& ch : name) {
        switch (ch) {
        case '+':
            ch = 's';
            break;
        case '/':
            ch = 'g';
            break;
        case '=':
            ch = 'n';
            break;
        case '.':
            ch = 'x';
            break;
        default:
            break;
        }
    }
    return name;
}

std::string PlayerPrefsEx::FileName(std::string_view key) {
    return EncryptName(key) + std::string(kExtension);
}

void PlayerPrefsEx::ClearData() {
    const std::vector<fs::path> roots = eng::StorageDirectories::allowedRoots();
    eng::ResultOf<fs::path> data = eng::StorageDirectories::persistentDataPath();
    eng::ResultOf<fs::path> cache = eng::StorageDirectories::temporaryCachePath();
    // The cache may sit inside the data folder (--data-dir D puts it in D/cache): clear it first, and
    // bring both folders back afterwards, since other code expects them to exist.
    for (const eng::ResultOf<fs::path>* dir : {&cache, &data}) {
        if (!*dir) {
            eng::Log::Error("ClearData: " + dir->message());
            continue;
        }
        if (eng::Result r = eng::ClearDirectory(**dir, roots); !r) {
            eng::Log::Error("ClearData: " + r.message());
        }
    }
    for (const eng::ResultOf<fs::path>* dir : {&data, &cache}) {
        if (*dir) {
            (void)eng::CreateDirectories(**dir);
        }
    }
}

void PlayerPrefsEx::WriteText(std::string_view key, std::string_view text) {
    SaveData(FileName(key), Core::Encrypt(Bytes(text)));
}

std::optional<std::string> PlayerPrefsEx::ReadText(std::string_view key) {
    std::optional<std::vector<std::uint8_t>> bytes = LoadData(FileName(key));
    if (!bytes || bytes->empty()) {
        return std::nullopt;
    }
    const std::vector<std::uint8_t> plain = Core::Decrypt(*bytes);
    return std::string(plain.begin(), plain.end());
}

std::optional<eng::json::Value> PlayerPrefsEx::Parse(const std::string& text, std::string& error) {
    eng::ResultOf<eng::json::Value> doc = eng::json::Parse(text);
    if (!doc) {
        error = doc.message();
        return std::nullopt;
    }
    return std::move(*doc);
}

std::string PlayerPrefsEx::Damaged(std::string_view key, const std::string& error) {
    std::string message = "Stored object \"" + std::string(key) + "\" is damaged: " + error;
    std::string ignored;
    if (std::optional<fs::path> full = FullPath(FileName(key), ignored)) {
        if (eng::ResultOf<fs::path> aside = eng::MoveAside(*full); aside) {
            message += " (moved aside to '" + aside->filename().string() + "')";
        }
    }
    return message;
}

} // namespace Torvik
