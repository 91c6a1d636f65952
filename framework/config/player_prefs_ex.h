#pragma once
// Plain records kept between runs as small enciphered files in the app's persistent-data directory.
//
// One file per key: "<persistent data>/" + EncryptName(key) + ".torvik". The content is the record's
// JSON text (fields in declared order), UTF-8, enciphered as one buffer with Core::Encrypt: no header,
// no checksum, the file is exactly as long as the text. Two forms, and a file must be read back by the
// form that wrote it:
//   wrapped  SetObject<T>(key, value)           {"obj":<value>}  (lists and plain values allowed)
//   plain    SetObject(key, TypeOf<T>, value)   <value>          (a record)
// Reading parses into a fresh T, so members missing from the file keep T's constructor defaults and
// unknown members are ignored.
//
// Failures: a write that fails is logged ("Can't save the file: ...") and the caller goes on; writes are
// atomic, so a failed or interrupted one leaves the previous file whole. A file that exists but cannot
// be read is logged ("Can't read file: ...") and reads as missing. A file that reads but does not parse
// is moved aside ("<name>.corrupt-<time>", kept for inspection, never overwritten) and then:
//   - the plain reader logs and returns the default;
//   - the wrapped reader throws StorageError; its callers decide (a configuration data object falls
//     back to the asset's values, the timers start empty).
//
// Obfuscation, not encryption: see core.h. Main thread only; files are written synchronously.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/log.h"
#include "platform/data/fields.h"

namespace Torvik {

// A value stored in the wrapped form.
template <class T>
struct ObjectData {
    T obj{};
    ENG_FIELDS(obj)
};

// Names the record type of the plain form: PlayerPrefsEx::SetObject("Profile.Data", TypeOf<Database>, db).
template <class T>
struct ObjectType {
    using type = T;
};
template <class T>
inline constexpr ObjectType<T> TypeOf{};

// A stored object file that could not be parsed (wrapped reader only).
class StorageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class PlayerPrefsEx {
public:
    static constexpr std::string_view kExtension = ".torvik";

    // --- The wrapped form ---
    template <class T>
    static void SetObject(std::string_view key, const T& value) {
        eng::JsonWriter writer;
        writer.BeginObject();
        writer.Key("obj");
        eng::WriteJson(writer, value);
        writer.EndObject();
        WriteText(key, writer.text());
    }

    // The stored value, or `defaultValue` when nothing (or an empty file, or a file without "obj") is
    // stored. Throws StorageError when the file does not parse as {"obj": T}.
    template <class T>
    static T GetObject(std::string_view key, T defaultValue) {
        std::optional<std::string> text = ReadText(key);
        if (!text) {
            return defaultValue;
        }
        std::string error;
        if (std::optional<eng::json::Value> doc = Parse(*text, error)) {
            if (!doc->isObject()) {
                error = "expected an object";
            } else if (const eng::json::Value* obj = doc->Find("obj"); obj == nullptr) {
                return defaultValue;
            } else {
                T out{};
                eng::Result read = eng::ReadValue(*obj, out);
                if (read) {
                    return out;
                }
                error = "obj: " + read.message();
            }
        }
        throw StorageError(Damaged(key, error));
    }

    // --- The plain form ---
    template <eng::HasJsonFields T>
    static void SetObject(std::string_view key, ObjectType<T>, const T& value) {
        WriteText(key, eng::ToJson(value));
    }

    // The stored record, or `defaultValue` when nothing is stored or the file is damaged (logged).
    template <eng::HasJsonFields T>
    static T GetObject(std::string_view key, ObjectType<T>, T defaultValue) {
        std::optional<std::string> text = ReadText(key);
        if (!text) {
            return defaultValue;
        }
        std::string error;
        if (std::optional<eng::json::Value> doc = Parse(*text, error)) {
            T out{};
            eng::Result read = eng::ReadValue(*doc, out);
            if (read) {
                return out;
            }
            error = read.message();
        }
        eng::Log::Error(Damaged(key, error));
        return defaultValue;
    }

    // --- Raw files, relative to the persistent-data directory ---
    // `path` must be relative and must not climb out ("..") of the directory; anything else is refused
    // with an error. Missing parent directories are created.
    static void SaveData(std::string_view path, const std::vector<std::uint8_t>& data);
    // None when the file does not exist, cannot be read or the path is refused.
    static std::optional<std::vector<std::uint8_t>> LoadData(std::string_view path);

    // Base64 of Core::Encrypt over the UTF-8 bytes of `value`.
    static std::string EncryptString(std::string_view value);
    // EncryptString with '+' -> 's', '/' -> 'g', '=' -> 'n', '.' -> 'x': letters and digits only. Not
    // injective and case-sensitive.
    static std::string EncryptName(std::string_view value);
    // EncryptName(key) + ".torvik".
    static std::string FileName(std::string_view key);

    // Deletes everything inside the persistent-data and temporary-cache directories (the directories
    // themselves stay). Only ever inside the app's own folders (eng::ClearDirectory refuses empty, root
    // and home paths and does not follow links); entries that cannot be deleted are skipped and logged.
    // Self-saving stores (preferences, profile, timers) still hold their state in memory: callers that
    // wipe data must reset those too.
    static void ClearData();

private:
    static void WriteText(std::string_view key, std::string_view text);
    // The deciphered text; none when nothing usable is stored (missing, unreadable or empty).
    static std::optional<std::string> ReadText(std::string_view key);
    static std::optional<eng::json::Value> Parse(const std::string& text, std::string& error);
    // Moves the damaged file aside and returns the message describing it.
    static std::string Damaged(std::string_view key, const std::string& error);
};

} // namespace Torvik
