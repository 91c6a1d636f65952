#include "services/analytics/report_scrubber.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/base/ascii.h"

namespace Infrastructure {

namespace {

constexpr std::array<std::string_view, 10> kProjectFolders = {
    "app", "bench", "build", "framework", "game", "platform", "resources", "services", "tests", "tools"};

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

bool IsWordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Characters after which an absolute path may start, and characters that end one.
bool OpensPath(char c) {
    return std::string_view(" \t\r\n\"'`([{<=:,;").find(c) != std::string_view::npos;
}
bool EndsPath(char c) {
    return std::string_view(" \t\r\n\"'`()[]{}<>,;:").find(c) != std::string_view::npos;
}

// Length of the absolute path starting at `at`, 0 when none starts there.
std::size_t PathLengthAt(std::string_view text, std::size_t at) {
    if (at > 0 && !OpensPath(text[at - 1])) {
        return 0;
    }
    std::size_t end = at;
    if (text[at] == '/') {
        end = at + 1;
    } else if (at + 2 < text.size() && ((text[at] >= 'A' && text[at] <= 'Z') || (text[at] >= 'a' && text[at] <= 'z')) &&
               text[at + 1] == ':' && IsSeparator(text[at + 2])) {
        end = at + 3;
    } else {
        return 0;
    }
    while (end < text.size() && !EndsPath(text[end])) {
        ++end;
    }
    return end - at;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (eng::AsciiLower(a[i]) != eng::AsciiLower(b[i])) {
            return false;
        }
    }
    return true;
}

// `path` without `folder` in front, when it lies inside it ("" for the folder itself).
bool StripFolder(std::string_view path, std::string_view folder, std::string_view& rest) {
    if (folder.empty() || path.substr(0, folder.size()) != folder) {
        return false;
    }
    if (path.size() == folder.size()) {
        rest = {};
        return true;
    }
    if (!IsSeparator(path[folder.size()])) {
        return false;
    }
    rest = path.substr(folder.size());
    return true;
}

// "/home/<name>", "/Users/<name>" or "<drive>:\Users\<name>" in front of `path`: the rest after it.
bool StripAnyHome(std::string_view path, std::string_view& rest) {
    const std::size_t first = path[0] == '/' ? 1 : 3;
    std::size_t parent = first;
    while (parent < path.size() && !IsSeparator(path[parent])) {
        ++parent;
    }
    const std::string_view top = path.substr(first, parent - first);
    if (parent >= path.size() || !(EqualsIgnoringCase(top, "home") || EqualsIgnoringCase(top, "users"))) {
        return false;
    }
    std::size_t name = parent + 1;
    while (name < path.size() && !IsSeparator(path[name])) {
        ++name;
    }
    if (name == parent + 1) {
        return false;
    }
    rest = path.substr(name);
    return true;
}

std::string TrimmedFolder(std::string folder) {
    while (folder.size() > 1 && IsSeparator(folder.back())) {
        folder.pop_back();
    }
    return folder == "/" ? std::string() : folder;
}

} // namespace

const ReportScrubber& ReportScrubber::ForThisProcess() {
    static const ReportScrubber scrubber = [] {
        ReportScrubber s;
        if (const char* home = std::getenv("HOME"); home != nullptr) {
            s.home = TrimmedFolder(home);
        }
        const char* user = std::getenv("USER");
        if (user == nullptr || *user == '\0') {
            user = std::getenv("LOGNAME");
        }
        if (user != nullptr) {
            s.user = user;
        }
        std::error_code ec;
        const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        if (!ec) {
            if (std::string folder = TrimmedFolder(exe.parent_path().string()); !folder.empty()) {
                s.folders.push_back(std::move(folder));
            }
        }
        return s;
    }();
    return scrubber;
}

std::string ReportScrubber::Scrub(std::string_view text) const {
    // Paths first, so that the home folder and the user name inside them go with them.
    std::string paths;
    paths.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = PathLengthAt(text, i);
        if (length == 0) {
            paths += text[i++];
            continue;
        }
        const std::string_view path = text.substr(i, length);
        i += length;
        std::string_view rest;
        bool done = false;
        for (std::size_t c = path.find_first_not_of("/\\", path[0] == '/' ? 0 : 3); c < path.size() && !done;) {
            std::size_t next = c;
            while (next < path.size() && !IsSeparator(path[next])) {
                ++next;
            }
            const std::string_view component = path.substr(c, next - c);
            for (std::string_view top : kProjectFolders) {
                if (component == top) {
                    paths += path.substr(c);
                    done = true;
                    break;
                }
            }
            c = next + 1;
        }
        if (done) {
            continue;
        }
        for (const std::string& folder : folders) {
            if (StripFolder(path, folder, rest)) {
                paths += rest.empty() ? std::string_view(".") : rest.substr(1);
                done = true;
                break;
            }
        }
        if (done) {
            continue;
        }
        if (StripFolder(path, home, rest) || StripAnyHome(path, rest)) {
            paths += '~';
            paths += rest;
            continue;
        }
        paths += path;
    }

    // Then addresses and the user name, word by word.
    const bool scrubUser = user.size() >= 3 && user != "root";
    std::string out;
    out.reserve(paths.size());
    for (std::size_t i = 0; i < paths.size();) {
        const bool wordStart = i == 0 || !IsWordChar(paths[i - 1]);
        if (wordStart && (i == 0 || paths[i - 1] != '+') && paths.compare(i, 2, "0x") == 0) {
            std::size_t end = i + 2;
            while (end < paths.size() && IsHexDigit(paths[end])) {
                ++end;
            }
            if (end - i - 2 >= 5 && (end == paths.size() || !IsWordChar(paths[end]))) {
                out += "<address>";
                i = end;
                continue;
            }
        }
        if (scrubUser && wordStart && paths.compare(i, user.size(), user) == 0 &&
            (i + user.size() == paths.size() || !IsWordChar(paths[i + user.size()]))) {
            out += "<user>";
            i += user.size();
            continue;
        }
        out += paths[i++];
    }
    return out;
}

} // namespace Infrastructure
