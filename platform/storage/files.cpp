#include "platform/storage/files.h"

#include "platform/base/log.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <limits>
#include <mutex>
#include <optional>
#include <signal.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <unordered_set>

namespace eng {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kNoFault = std::numeric_limits<std::size_t>::max();
constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();
constexpr std::size_t kCopyChunk = std::size_t{64} * 1024;
constexpr std::string_view kTempMarker = ".tmp-";

std::atomic<std::size_t> gFailWritesAfter{kNoFault};
std::atomic<bool> gFailMoveAside{false};
std::atomic<std::uint64_t> gTempCounter{0};

std::string ErrorText(int err) {
    return std::error_code(err, std::generic_category()).message();
}

std::string Describe(std::string_view what, const fs::path& path, int err) {
    std::string out = "storage: cannot ";
    out += what;
    out += " '";
    out += path.string();
    out += "': ";
    out += ErrorText(err);
    return out;
}

Result FailErrno(std::string_view what, const fs::path& path, int err) {
    return Result::Fail(Describe(what, path, err));
}

fs::path DirectoryOf(const fs::path& path) {
    fs::path dir = path.parent_path();
    return dir.empty() ? fs::path(".") : dir;
}

bool AllDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Splits "<pid>-<counter>" as written by TempPathFor; false for anything else.
bool ParseTempSuffix(std::string_view suffix, long& pid) {
    std::size_t dash = suffix.find('-');
    if (dash == std::string_view::npos || !AllDigits(suffix.substr(0, dash)) || !AllDigits(suffix.substr(dash + 1))) {
        return false;
    }
    auto [end, ec] = std::from_chars(suffix.data(), suffix.data() + dash, pid);
    return ec == std::errc() && end == suffix.data() + dash;
}

bool IsTemporaryName(std::string_view name) {
    if (name.size() < 2 || name[0] != '.') {
        return false;
    }
    std::size_t marker = name.rfind(kTempMarker);
    long pid = 0;
    return marker != std::string_view::npos && marker > 1 &&
           ParseTempSuffix(name.substr(marker + kTempMarker.size()), pid);
}

fs::path TempPathFor(const fs::path& target) {
    std::string name = ".";
    name += target.filename().string();
    name += kTempMarker;
    name += std::to_string(static_cast<long>(::getpid()));
    name += '-';
    name += std::to_string(gTempCounter.fetch_add(1, std::memory_order_relaxed));
    return DirectoryOf(target) / name;
}

void SyncDirectory(const fs::path& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    ::fsync(fd); // best effort: some file systems refuse fsync on directories
    ::close(fd);
}

// Removes ".<name>.tmp-<pid>-<n>" files left by processes that are gone. Runs once per target and
// process: temporaries of this process are its own writes in flight, and a crashed run cannot add
// more while this one is alive.
void RemoveStaleTemporaries(const fs::path& target) {
    static std::mutex mutex;
    static std::unordered_set<std::string> done;
    {
        std::error_code ec;
        fs::path key = fs::absolute(target, ec).lexically_normal();
        std::lock_guard lock(mutex);
        if (!done.insert(ec ? target.string() : key.string()).second) {
            return;
        }
    }
    const std::string prefix = "." + target.filename().string() + std::string(kTempMarker);
    const long self = static_cast<long>(::getpid());
    std::error_code ec;
    for (fs::directory_iterator it(DirectoryOf(target), ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        long pid = 0;
        if (!name.starts_with(prefix) || !ParseTempSuffix(std::string_view(name).substr(prefix.size()), pid)) {
            continue;
        }
        if (pid == self || pid <= 0 || pid > std::numeric_limits<pid_t>::max()) {
            continue;
        }
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM) {
            continue; // still running: maybe another instance writing the same file
        }
        if (::unlink(it->path().c_str()) == 0) {
            Log::Info("storage: removed stale temporary '" + it->path().string() + "'");
        }
    }
}

// A temporary next to the target that either replaces the target in Commit or disappears.
class AtomicWriter {
public:
    explicit AtomicWriter(fs::path target) : target_(std::move(target)) {}
    AtomicWriter(const AtomicWriter&) = delete;
    AtomicWriter& operator=(const AtomicWriter&) = delete;
    ~AtomicWriter() { Abandon(); }

    Result Open() {
        if (!target_.has_filename() || target_.filename() == "." || target_.filename() == "..") {
            return Result::Fail("storage: cannot write '" + target_.string() + "': not a file path");
        }
        RemoveStaleTemporaries(target_);
        temp_ = TempPathFor(target_);
        fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd_ < 0) {
            return FailErrno("create a temporary for", target_, errno);
        }
        struct stat existing {};
        if (::stat(target_.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
            ::fchmod(fd_, existing.st_mode & 07777); // best effort: keep the file's permissions
        }
        return Result::Ok();
    }

    Result Write(std::span<const std::uint8_t> bytes) {
        const std::size_t failAfter = gFailWritesAfter.load(std::memory_order_relaxed);
        while (!bytes.empty()) {
            std::size_t chunk = bytes.size();
            bool injectFault = false;
            if (failAfter != kNoFault && written_ + chunk > failAfter) {
                chunk = failAfter - written_;
                injectFault = true;
            }
            if (chunk == 0 && injectFault) {
                return FailErrno("write", target_, EIO);
            }
            ssize_t n = ::write(fd_, bytes.data(), chunk);
            if (n < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return FailErrno("write", target_, errno);
            }
            written_ += static_cast<std::size_t>(n);
            bytes = bytes.subspan(static_cast<std::size_t>(n));
        }
        return Result::Ok();
    }

    Result Commit() {
        if (::fsync(fd_) != 0) {
            return FailErrno("flush", target_, errno);
        }
        int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) {
            return FailErrno("close the temporary for", target_, errno);
        }
        if (::rename(temp_.c_str(), target_.c_str()) != 0) {
            return FailErrno("replace", target_, errno);
        }
        temp_.clear();
        SyncDirectory(DirectoryOf(target_));
        return Result::Ok();
    }

private:
    void Abandon() {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
        if (!temp_.empty()) {
            ::unlink(temp_.c_str());
            temp_.clear();
        }
    }

    fs::path target_;
    fs::path temp_;
    int fd_ = -1;
    std::size_t written_ = 0;
};

Result WriteAtomically(const fs::path& path, std::span<const std::uint8_t> bytes) {
    AtomicWriter writer(path);
    if (Result r = writer.Open(); !r) {
        return r;
    }
    if (Result r = writer.Write(bytes); !r) {
        return r;
    }
    return writer.Commit();
}

// Reads a whole regular file of at most `limit` bytes into any contiguous byte container.
template <class Container>
ResultOf<Container> ReadWhole(const fs::path& path, std::size_t limit, bool* tooLarge) {
    if (tooLarge != nullptr) {
        *tooLarge = false;
    }
    const auto refuseSize = [&] {
        if (tooLarge != nullptr) {
            *tooLarge = true;
        }
        return ResultOf<Container>::Fail("storage: cannot read '" + path.string() + "': larger than " +
                                         std::to_string(limit) + " bytes");
    };
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return ResultOf<Container>::Fail(Describe("open", path, errno));
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        return ResultOf<Container>::Fail(Describe("stat", path, errno));
    }
    if (!S_ISREG(st.st_mode)) {
        return ResultOf<Container>::Fail("storage: cannot read '" + path.string() + "': not a regular file");
    }
    if (static_cast<std::uintmax_t>(st.st_size) > limit) {
        return refuseSize();
    }
    // One byte beyond the limit is room enough to notice a file that grew past it.
    const std::size_t room = limit == kNoLimit ? limit : limit + 1;
    Container out;
    out.resize(static_cast<std::size_t>(st.st_size));
    std::size_t used = 0;
    for (;;) {
        if (used == out.size()) {
            if (used >= room) {
                return refuseSize();
            }
            // The file grew, or st_size lied (procfs).
            out.resize(std::min(room, std::max<std::size_t>(out.size() * 2, 4096)));
        }
        ssize_t n = ::read(fd, out.data() + used, out.size() - used);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return ResultOf<Container>::Fail(Describe("read", path, errno));
        }
        if (n == 0) {
            break;
        }
        used += static_cast<std::size_t>(n);
    }
    if (used > limit) {
        return refuseSize();
    }
    out.resize(used);
    return out;
}

// Component-wise, so "/data/orra2" is not inside "/data/orra". Both paths are canonical.
bool IsStrictlyInside(const fs::path& child, const fs::path& parent) {
    auto c = child.begin();
    for (const fs::path& part : parent) {
        if (c == child.end() || *c != part) {
            return false;
        }
        ++c;
    }
    return c != child.end();
}

std::optional<fs::path> CanonicalHome() {
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') {
        return std::nullopt;
    }
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::path(home), ec);
    if (ec) {
        return fs::path(home).lexically_normal();
    }
    return p;
}

std::string UtcStamp() {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y%m%dT%H%M%SZ", &utc);
    return buffer;
}

// Renames without ever replacing `to`. Returns 0 or an errno value (EEXIST when `to` is taken).
int RenameNoReplace(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
        return errno;
    }
    // The file system cannot rename exclusively: a hard link is just as exclusive.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return 0;
    }
    if (errno == EEXIST) {
        return EEXIST;
    }
    // No hard links either (some removable-media file systems): check, then rename.
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0) {
        return EEXIST;
    }
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

} // namespace

ResultOf<std::string> ReadAllText(const fs::path& path) {
    return ReadWhole<std::string>(path, kNoLimit, nullptr);
}

ResultOf<std::vector<std::uint8_t>> ReadAllBytes(const fs::path& path) {
    return ReadWhole<std::vector<std::uint8_t>>(path, kNoLimit, nullptr);
}

ResultOf<std::string> ReadAllText(const fs::path& path, std::size_t maxBytes, bool* tooLarge) {
    return ReadWhole<std::string>(path, maxBytes, tooLarge);
}

ResultOf<std::vector<std::uint8_t>> ReadAllBytes(const fs::path& path, std::size_t maxBytes, bool* tooLarge) {
    return ReadWhole<std::vector<std::uint8_t>>(path, maxBytes, tooLarge);
}

Result WriteAllText(const fs::path& path, std::string_view text) {
    return WriteAtomically(path, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

Result WriteAllBytes(const fs::path& path, std::span<const std::uint8_t> bytes) {
    return WriteAtomically(path, bytes);
}

ResultOf<bool> Exists(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        return true;
    }
    if (errno == ENOENT || errno == ENOTDIR) {
        return false;
    }
    return ResultOf<bool>::Fail(Describe("look up", path, errno));
}

Result DeleteFile(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) {
            return Result::Ok();
        }
        return FailErrno("delete", path, errno);
    }
    if (S_ISDIR(st.st_mode)) {
        return Result::Fail("storage: cannot delete '" + path.string() + "': it is a directory");
    }
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        return FailErrno("delete", path, errno);
    }
    return Result::Ok();
}

Result CreateDirectories(const fs::path& path) {
    std::error_code ec;
    fs::create_directories(path, ec);
    if (ec) {
        return Result::Fail("storage: cannot create directory '" + path.string() + "': " + ec.message());
    }
    if (!fs::is_directory(path, ec)) {
        return Result::Fail("storage: cannot create directory '" + path.string() + "': a file is in the way");
    }
    return Result::Ok();
}

ResultOf<std::vector<fs::path>> ListFiles(const fs::path& dir) {
    using Out = ResultOf<std::vector<fs::path>>;
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) {
        return Out::Fail("storage: cannot list '" + dir.string() + "': " + ec.message());
    }
    std::vector<fs::path> files;
    for (fs::directory_iterator end; it != end; it.increment(ec)) {
        std::error_code typeEc;
        if (it->is_regular_file(typeEc) && !IsTemporaryName(it->path().filename().string())) {
            files.push_back(it->path());
        }
    }
    if (ec) {
        return Out::Fail("storage: cannot list '" + dir.string() + "': " + ec.message());
    }
    std::sort(files.begin(), files.end());
    return files;
}

Result Copy(const fs::path& from, const fs::path& to) {
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        return FailErrno("open", from, errno);
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{in};
    struct stat st {};
    if (::fstat(in, &st) != 0) {
        return FailErrno("stat", from, errno);
    }
    if (!S_ISREG(st.st_mode)) {
        return Result::Fail("storage: cannot copy '" + from.string() + "': not a regular file");
    }
    AtomicWriter writer(to);
    if (Result r = writer.Open(); !r) {
        return r;
    }
    std::vector<std::uint8_t> buffer(kCopyChunk);
    for (;;) {
        ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return FailErrno("read", from, errno);
        }
        if (n == 0) {
            break;
        }
        if (Result r = writer.Write({buffer.data(), static_cast<std::size_t>(n)}); !r) {
            return r;
        }
    }
    return writer.Commit();
}

Result Move(const fs::path& from, const fs::path& to) {
    if (::rename(from.c_str(), to.c_str()) == 0) {
        SyncDirectory(DirectoryOf(to));
        if (DirectoryOf(from) != DirectoryOf(to)) {
            SyncDirectory(DirectoryOf(from));
        }
        return Result::Ok();
    }
    if (errno != EXDEV) {
        return Result::Fail(Describe("move", from, errno) + " (to '" + to.string() + "')");
    }
    if (Result r = Copy(from, to); !r) {
        return r;
    }
    return DeleteFile(from);
}

ResultOf<fs::path> MoveAside(const fs::path& path) {
    using Out = ResultOf<fs::path>;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        return Out::Fail(Describe("move aside", path, errno));
    }
    if (S_ISDIR(st.st_mode)) {
        return Out::Fail("storage: cannot move aside '" + path.string() + "': it is a directory");
    }
    if (gFailMoveAside.load(std::memory_order_relaxed)) {
        return Out::Fail(Describe("move aside", path, EROFS));
    }
    const std::string base = path.filename().string() + ".corrupt-" + UtcStamp();
    constexpr int kMaxAttempts = 1000;
    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        fs::path candidate = path.parent_path() / (attempt == 0 ? base : base + "-" + std::to_string(attempt));
        int err = RenameNoReplace(path, candidate);
        if (err == 0) {
            SyncDirectory(DirectoryOf(path));
            return candidate;
        }
        if (err != EEXIST) {
            return Out::Fail(Describe("move aside", path, err));
        }
    }
    return Out::Fail("storage: cannot move aside '" + path.string() + "': too many earlier aside files");
}

Result ClearDirectory(const fs::path& path, std::span<const fs::path> allowedRoots) {
    if (path.empty()) {
        return Result::Fail("storage: refusing to clear an empty path");
    }
    std::error_code ec;
    fs::path target = fs::canonical(path, ec);
    if (ec) {
        return Result::Fail("storage: refusing to clear '" + path.string() + "': " + ec.message());
    }
    if (!fs::is_directory(target, ec)) {
        return Result::Fail("storage: refusing to clear '" + path.string() + "': not a directory");
    }
    const std::optional<fs::path> home = CanonicalHome();
    if (target == target.root_path() || (home && target == *home)) {
        return Result::Fail("storage: refusing to clear '" + path.string() + "': the root or home directory");
    }
    bool inside = false;
    for (const fs::path& root : allowedRoots) {
        if (root.empty()) {
            continue;
        }
        fs::path resolved = fs::canonical(root, ec);
        if (ec) {
            continue; // a root that does not exist contains nothing
        }
        if (resolved == resolved.root_path() || (home && (resolved == *home || IsStrictlyInside(*home, resolved)))) {
            Log::Warning("storage: ignoring unsafe clearing root '" + root.string() + "'");
            continue;
        }
        // The root itself may be cleared too: only its contents go, the folder stays.
        if (target == resolved || IsStrictlyInside(target, resolved)) {
            inside = true;
            break;
        }
    }
    if (!inside) {
        return Result::Fail("storage: refusing to clear '" + path.string() + "' (resolved to '" + target.string() +
                            "'): not inside the app's own folders");
    }

    // Listed first, deleted after: removing entries while reading a directory may skip some.
    std::vector<fs::path> entries;
    fs::directory_iterator it(target, ec);
    for (fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        entries.push_back(it->path());
    }
    if (ec) {
        return Result::Fail("storage: cannot list '" + target.string() + "': " + ec.message());
    }
    // remove_all removes a symlink as a link and never descends through one.
    std::string firstError;
    std::size_t failures = 0;
    for (const fs::path& entry : entries) {
        std::error_code removeEc;
        fs::remove_all(entry, removeEc);
        if (removeEc) {
            ++failures;
            if (firstError.empty()) {
                firstError = "'" + entry.string() + "': " + removeEc.message();
            }
        }
    }
    if (failures > 0) {
        return Result::Fail("storage: clearing '" + target.string() + "' left " + std::to_string(failures) +
                            " entries; first: " + firstError);
    }
    return Result::Ok();
}

void FileFaults::FailWritesAfterBytes(std::size_t bytes) {
    gFailWritesAfter.store(bytes, std::memory_order_relaxed);
}

void FileFaults::FailMoveAside() {
    gFailMoveAside.store(true, std::memory_order_relaxed);
}

void FileFaults::Reset() {
    gFailWritesAfter.store(kNoFault, std::memory_order_relaxed);
    gFailMoveAside.store(false, std::memory_order_relaxed);
}

} // namespace eng
