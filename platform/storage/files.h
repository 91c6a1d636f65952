#pragma once
// Raw file helpers. Every failure names the operation, the path and the OS error text.
//
// Writes are atomic: the bytes go to a temporary file in the target's directory
// (".<name>.tmp-<pid>-<counter>"), which is flushed, fsync'ed and renamed over the target; the
// directory is then fsync'ed (best effort, so the rename itself survives a power cut). A reader sees
// either the old file or the new one, never a mix, and a failed or interrupted write leaves the old
// file untouched and removes its temporary. The first write to a target in a process also removes
// temporaries of that target left by earlier runs that crashed mid-write (best effort: a temporary
// whose process id is still alive is left alone, since it may be another instance's write in flight).
//
// Thread-safety: any thread; concurrent writes to the same target each land whole, the last rename wins.

#include "platform/base/result.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

// Whole files, without a size limit: for packaged assets, whose size the build decides.
ResultOf<std::string> ReadAllText(const std::filesystem::path& path);
ResultOf<std::vector<std::uint8_t>> ReadAllBytes(const std::filesystem::path& path);

// The limit for state files that are read whole and parsed in memory (JSON state, stored objects):
// 16 MiB, far above anything the game writes, far below what would exhaust a phone's memory.
inline constexpr std::size_t kStateFileLimit = std::size_t{16} * 1024 * 1024;

// Whole files of at most `maxBytes` bytes. A larger regular file is refused by its size before anything
// is read, one that grows past the limit while it is read as soon as it does (at most maxBytes + 1
// bytes are held). The failure says "larger than" and, when `tooLarge` is given, sets *tooLarge to
// true (false for every other outcome), so that callers can keep such a file instead of treating it as
// damaged.
ResultOf<std::string> ReadAllText(const std::filesystem::path& path, std::size_t maxBytes, bool* tooLarge = nullptr);
ResultOf<std::vector<std::uint8_t>> ReadAllBytes(const std::filesystem::path& path, std::size_t maxBytes,
                                                 bool* tooLarge = nullptr);

// Create or replace the file atomically. The parent directory must exist. An existing target keeps
// its permission bits; a new one gets 0644 (less the umask).
Result WriteAllText(const std::filesystem::path& path, std::string_view text);
Result WriteAllBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// True for any existing entry (a dangling symlink counts as existing); Failure only when the
// question cannot be answered (e.g. a parent directory that cannot be searched).
ResultOf<bool> Exists(const std::filesystem::path& path);

// Deletes a file or symlink. Deleting what is already gone succeeds; a directory is refused.
Result DeleteFile(const std::filesystem::path& path);

// Creates the directory and its missing parents; an existing directory is fine.
Result CreateDirectories(const std::filesystem::path& path);

// The regular files directly inside `dir` (not recursive), sorted by name. Temporaries of writes in
// flight are left out.
ResultOf<std::vector<std::filesystem::path>> ListFiles(const std::filesystem::path& dir);

// Copies a regular file, replacing `to` atomically as a write does.
Result Copy(const std::filesystem::path& from, const std::filesystem::path& to);

// Renames `from` to `to`, replacing `to`. Across file systems it falls back to an atomic copy followed
// by deleting `from`.
Result Move(const std::filesystem::path& from, const std::filesystem::path& to);

// Renames a file that exists but cannot be read or parsed to "<name>.corrupt-<UTC YYYYMMDDTHHMMSSZ>"
// in the same directory, so the next save cannot overwrite the evidence. The stamp has whole seconds,
// so several files damaged within one second share it: an aside name is never reused, the first free
// one of "<stamp>", "<stamp>-1", "<stamp>-2", ... (up to "-999") is taken, exclusively (an aside file
// that appears meanwhile is not replaced either). Returns the new path.
ResultOf<std::filesystem::path> MoveAside(const std::filesystem::path& path);

// Deletes everything inside `path` (the directory itself stays) if, after resolving "..", "." and
// symlinks, `path` lies strictly inside one of `allowedRoots`. Refused, with nothing deleted: an empty
// path, "/", the user's home directory, a path that does not exist or is not a directory, the roots
// themselves and anything outside them. A root that is "/", the home directory or one of its ancestors
// is never accepted. Symlinks found while deleting are removed as links; their targets are left alone.
Result ClearDirectory(const std::filesystem::path& path, std::span<const std::filesystem::path> allowedRoots);

// Test seam for the write path and MoveAside. Process-wide, off by default; production code never sets it.
class FileFaults {
public:
    // Every atomic write (and Copy) from now on fails with EIO once it has written `bytes` bytes of its
    // temporary, as if the device had been pulled mid-write.
    static void FailWritesAfterBytes(std::size_t bytes);
    // Every MoveAside from now on fails with EROFS, as on a file system mounted read-only: the file can
    // be read but not renamed.
    static void FailMoveAside();
    static void Reset();
};

} // namespace eng
