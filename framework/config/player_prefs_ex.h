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
// All three readers share one read path (the one ReadRecord exposes). A stored file is read whole only
// up to kMaxFileBytes. What a file that gives no value leads to:
//   - damaged (unreadable, not JSON after deciphering, not an object, a member of the wrong type, and
//     for the plain form also empty): moved aside to "<name>.corrupt-<time>" (never reused, never
//     overwritten); the plain reader logs and returns the default, the wrapped reader throws
//     StorageError and its callers decide (a configuration data object falls back to the asset's values,
//     the timers start empty). The wrapped form reads an empty file, or one without "obj", as nothing
//     stored.
//   - kept: too large to read, or damaged but it could not be moved aside, or its existence cannot be
//     checked. The file stays as it is and every write to it is refused for the rest of the run (until
//     ClearData, or a later read that manages to move it aside), so nothing in it is lost; readers log
//     and fall back as for a damaged file.
// A write that fails is logged ("Can't save the file: ...") and the caller goes on; writes are atomic,
// so a failed or interrupted one leaves the previous file whole.
//
// Obfuscation, not encryption: see core.h. Main thread only; files are written synchronously.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/log.h"
#include "platform/base/result.h"
#include "platform/data/fields.h"
#include "platform/storage/files.h"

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

// What reading a stored file found.
struct StoredRead {
    enum class Outcome {
        Missing,     // nothing stored under the key
        Read,        // the value was filled from the file
        MovedAside,  // the file gave no value and now lies at `aside`; the key is free for writing
        Kept,        // the file gave no value (or was too large to read) and stays; writes are refused
        Unavailable, // no data directory, or a refused key: nothing could be looked up
    };
    Outcome outcome = Outcome::Missing;
    std::string problem; // every outcome but Missing and Read: why, naming the file
    std::filesystem::path aside;
};

// Fills a value from the parsed document of a stored file, or says why the document does not give one.
using StoredFill = std::function<eng::Result(const eng::json::Value& document)>;

// A stored object file that could not be parsed (wrapped reader only).
class StorageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class PlayerPrefsEx {
public:
    static constexpr std::string_view kExtension = ".torvik";
    // Stored objects are read whole and parsed in memory; the limit of every JSON state file.
    static constexpr std::size_t kMaxFileBytes = eng::kStateFileLimit;

    // --- The wrapped form ---
    template <class T>
    static void SetObject(std::string_view key, const T& value) {
        eng::JsonWriter writer;
        writer.BeginObject();
        writer.Key("obj");
        eng::WriteJson(writer, value);
        writer.EndObject();
        WriteText(key, writer.Text());
    }

    // The stored value, or `defaultValue` when nothing (or an empty file, or a file without "obj") is
    // stored. Throws StorageError when the file does not parse as {"obj": T}.
    template <class T>
    static T GetObject(std::string_view key, T defaultValue) {
        T out{};
        bool stored = false;
        const StoredRead read = Read(key, true, [&](const eng::json::Value& doc) {
            const eng::json::Value* obj = doc.Find("obj");
            if (obj == nullptr) {
                return eng::Result::Ok();
            }
            stored = true;
            eng::Result filled = eng::ReadValue(*obj, out);
            return filled ? filled : eng::Result::Fail("obj: " + filled.Message());
        });
        switch (read.outcome) {
        case StoredRead::Outcome::Read:
            return stored ? out : defaultValue;
        case StoredRead::Outcome::MovedAside:
        case StoredRead::Outcome::Kept:
            throw StorageError(read.problem);
        case StoredRead::Outcome::Unavailable:
            eng::Log::Error("Can't read file: " + read.problem);
            return defaultValue;
        case StoredRead::Outcome::Missing:
            break;
        }
        return defaultValue;
    }

    // --- The plain form ---
    template <eng::HasJsonFields T>
    static void SetObject(std::string_view key, ObjectType<T>, const T& value) {
        WriteText(key, eng::ToJson(value));
    }

    // The stored record, or `defaultValue` when nothing is stored or the file gives no record (logged).
    template <eng::HasJsonFields T>
    static T GetObject(std::string_view key, ObjectType<T>, T defaultValue) {
        T out{};
        const StoredRead read = ReadRecord(key, [&](const eng::json::Value& doc) { return eng::ReadValue(doc, out); });
        if (read.outcome == StoredRead::Outcome::Read) {
            return out;
        }
        if (read.outcome != StoredRead::Outcome::Missing) {
            eng::Log::Error(read.problem);
        }
        return defaultValue;
    }

    // --- The plain form of a record whose type is chosen at run time ---
    // `fill` gets the deciphered document, always an object, and fills the caller's record. Nothing is
    // logged: the outcome says what happened (see above for damaged and kept files).
    static StoredRead ReadRecord(std::string_view key, const StoredFill& fill);
    // Stores a record's JSON text. Fails, and logs nothing, when the write fails or the key's file is
    // kept.
    static eng::Result WriteRecord(std::string_view key, std::string_view json);

    // --- Raw files, relative to the persistent-data directory ---
    // `path` must be relative and must not climb out ("..") of the directory; anything else is refused
    // with an error. Missing parent directories are created.
    static eng::Result SaveData(std::string_view path, const std::vector<std::uint8_t>& data);
    // None when the file does not exist, cannot be read, is larger than kMaxFileBytes (it is then kept,
    // see above) or the path is refused. SaveData refuses a kept file too.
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
    // wipe data must reset those too. Files kept earlier in the run may be written again afterwards.
    static void ClearData();

private:
    // Writes without logging.
    static eng::Result Write(std::string_view path, std::span<const std::uint8_t> bytes);
    // The one read path; `emptyIsMissing` is the wrapped form's reading of an empty file.
    static StoredRead Read(std::string_view key, bool emptyIsMissing, const StoredFill& fill);
    static void WriteText(std::string_view key, std::string_view text);
};

} // namespace Torvik
