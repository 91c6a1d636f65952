#include "framework/config/player_prefs_ex.h"

#include <openssl/evp.h>

#include <filesystem>
#include <set>

#include "framework/config/core.h"
#include "platform/core/static_reset.h"
#include "platform/data/json_reader.h"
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
    eng::ResultOf<fs::path> dir = eng::StorageDirectories::PersistentDataPath();
    if (!dir) {
        error = dir.Message();
        return std::nullopt;
    }
    return *dir / fs::path(path);
}

std::span<const std::uint8_t> Bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Full paths of the files kept in place in this run: writing over them would lose what they hold.
std::set<std::string>& KeptFiles() {
    static std::set<std::string>* kept = [] {
        auto* k = new std::set<std::string>();
        eng::RegisterStaticReset([k] { k->clear(); });
        return k;
    }();
    return *kept;
}

} // namespace

eng::Result PlayerPrefsEx::Write(std::string_view path, std::span<const std::uint8_t> bytes) {
    std::string error;
    std::optional<fs::path> full = FullPath(path, error);
    if (!full) {
        return eng::Result::Fail(error);
    }
    if (KeptFiles().contains(full->string())) {
        return eng::Result::Fail("not overwriting '" + full->string() +
                                 "': it could not be read earlier in this run and is kept as it is");
    }
    if (eng::Result r = eng::CreateDirectories(full->parent_path()); !r) {
        return r;
    }
    return eng::WriteAllBytes(*full, bytes);
}

StoredRead PlayerPrefsEx::Read(std::string_view key, bool emptyIsMissing, const StoredFill& fill) {
    StoredRead out;
    std::optional<fs::path> full = FullPath(FileName(key), out.problem);
    if (!full) {
        out.outcome = StoredRead::Outcome::Unavailable;
        return out;
    }
    const std::string subject = "Stored object \"" + std::string(key) + "\"";
    const auto keep = [&](const std::string& why) {
        KeptFiles().insert(full->string());
        out.outcome = StoredRead::Outcome::Kept;
        out.problem = subject + " " + why + "; '" + full->filename().string() +
                      "' is left in place and not overwritten in this run";
        return out;
    };
    eng::ResultOf<bool> exists = eng::Exists(*full);
    if (!exists) {
        return keep("cannot be looked up (" + exists.Message() + ")");
    }
    if (!*exists) {
        return out;
    }
    bool tooLarge = false;
    eng::ResultOf<std::vector<std::uint8_t>> bytes = eng::ReadAllBytes(*full, kMaxFileBytes, &tooLarge);
    std::string damage;
    if (!bytes) {
        if (tooLarge) {
            return keep("is too large to read (" + bytes.Message() + ")");
        }
        damage = bytes.Message();
    } else if (bytes->empty()) {
        if (emptyIsMissing) {
            return out;
        }
        damage = "the file is empty";
    } else {
        const std::vector<std::uint8_t> plain = Core::Decrypt(*bytes);
        eng::ResultOf<eng::json::Value> doc =
            eng::json::Parse(std::string_view(reinterpret_cast<const char*>(plain.data()), plain.size()));
        if (!doc) {
            damage = doc.Message();
        } else if (!doc->IsObject()) {
            damage = "expected an object";
        } else if (eng::Result filled = fill(*doc); !filled) {
            damage = filled.Message();
        } else {
            out.outcome = StoredRead::Outcome::Read;
            return out;
        }
    }
    eng::ResultOf<fs::path> aside = eng::MoveAside(*full);
    if (!aside) {
        return keep("is damaged (" + damage + ") and could not be moved aside (" + aside.Message() + ")");
    }
    KeptFiles().erase(full->string()); // kept by an earlier read that could not move it
    out.outcome = StoredRead::Outcome::MovedAside;
    out.aside = *aside;
    out.problem = subject + " is damaged: " + damage + " (moved aside to '" + aside->filename().string() + "')";
    return out;
}

StoredRead PlayerPrefsEx::ReadRecord(std::string_view key, const StoredFill& fill) {
    return Read(key, false, fill);
}

eng::Result PlayerPrefsEx::WriteRecord(std::string_view key, std::string_view json) {
    return Write(FileName(key), Core::Encrypt(Bytes(json)));
}

eng::Result PlayerPrefsEx::SaveData(std::string_view path, const std::vector<std::uint8_t>& data) {
    eng::Result r = Write(path, data);
    if (!r) {
        eng::Log::Error("Can't save the file: " + r.Message());
    }
    return r;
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
    bool tooLarge = false;
    eng::ResultOf<std::vector<std::uint8_t>> bytes = eng::ReadAllBytes(*full, kMaxFileBytes, &tooLarge);
    if (!bytes) {
        if (tooLarge) {
            KeptFiles().insert(full->string());
        }
        eng::Log::Error("Can't read file: " + bytes.Message() +
                        (tooLarge ? "; kept, not overwritten in this run" : ""));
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
    const std::vector<fs::path> roots = eng::StorageDirectories::AllowedRoots();
    eng::ResultOf<fs::path> data = eng::StorageDirectories::PersistentDataPath();
    eng::ResultOf<fs::path> cache = eng::StorageDirectories::TemporaryCachePath();
    // The cache may sit inside the data folder (--data-dir D puts it in D/cache): clear it first, and
    // bring both folders back afterwards, since other code expects them to exist.
    for (const eng::ResultOf<fs::path>* dir : {&cache, &data}) {
        if (!*dir) {
            eng::Log::Error("ClearData: " + dir->Message());
            continue;
        }
        if (eng::Result r = eng::ClearDirectory(**dir, roots); !r) {
            eng::Log::Error("ClearData: " + r.Message());
        }
    }
    for (const eng::ResultOf<fs::path>* dir : {&data, &cache}) {
        if (*dir) {
            (void)eng::CreateDirectories(**dir);
        }
    }
    KeptFiles().clear(); // wiped on request: nothing is left to protect
}

void PlayerPrefsEx::WriteText(std::string_view key, std::string_view text) {
    (void)SaveData(FileName(key), Core::Encrypt(Bytes(text)));
}

} // namespace Torvik
