#include "framework/http/resource_files.h"

#include <algorithm>
#include <map>
#include <set>
#include <system_error>

#include "platform/base/ascii.h"
#include "platform/data/json_writer.h"

namespace Torvik {

namespace {

constexpr std::string_view kListPath = "Configs/ResourceFiles";

std::string WithSlash(std::string_view dire) {
    std::string d(dire);
    if (d.empty() || d.back() != '/') {
        d += '/';
    }
    return d;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (eng::AsciiLower(text[i]) != eng::AsciiLower(prefix[i])) {
            return false;
        }
    }
    return true;
}

bool InFolder(const ResourceFiles::File& file, const std::string& dire, bool subfolders) {
    if (file.dire.empty()) {
        return false;
    }
    return subfolders ? StartsWithNoCase(file.dire, dire) : file.dire == dire;
}

bool AllDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool Hidden(const std::filesystem::path& relative) {
    for (const auto& part : relative) {
        const std::string s = part.string();
        if (!s.empty() && s.front() == '.') {
            return true;
        }
    }
    return false;
}

} // namespace

std::vector<ResourceFiles::File> ResourceFiles::FindAll(std::string_view dire, bool subfolders) {
    return Instance().FindAllIn(dire, subfolders, nullptr);
}

std::vector<ResourceFiles::File> ResourceFiles::FindAll(std::string_view dire, bool subfolders,
                                                        const Predicate& predicate) {
    return Instance().FindAllIn(dire, subfolders, predicate);
}

std::optional<ResourceFiles::File> ResourceFiles::Find(std::string_view dire, bool subfolders,
                                                       const Predicate& predicate) {
    return Instance().FindIn(dire, subfolders, predicate);
}

std::vector<ResourceFiles::File> ResourceFiles::FindAllIn(std::string_view dire, bool subfolders,
                                                          const Predicate& predicate) const {
    const std::string folder = WithSlash(dire);
    std::vector<File> out;
    for (const File& f : files) {
        if (InFolder(f, folder, subfolders) && (!predicate || predicate(f))) {
            out.push_back(f);
        }
    }
    std::stable_sort(out.begin(), out.end(), [](const File& a, const File& b) { return a.Id() < b.Id(); });
    return out;
}

std::optional<ResourceFiles::File> ResourceFiles::FindIn(std::string_view dire, bool subfolders,
                                                         const Predicate& predicate) const {
    const std::string folder = WithSlash(dire);
    for (const File& f : files) {
        if (InFolder(f, folder, subfolders) && (!predicate || predicate(f))) {
            return f;
        }
    }
    return std::nullopt;
}

eng::ResultOf<ResourceFiles> ResourceFiles::Scan(const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(root, ec)) {
        return eng::ResultOf<ResourceFiles>::Fail("not a directory: " + root.string());
    }
    // Resource path -> file, sorted by path, so the list and its ids do not depend on the file system.
    std::map<std::string, File> byPath;
    for (fs::recursive_directory_iterator it(root, fs::directory_options::none, ec), end; !ec && it != end;
         it.increment(ec)) {
        const fs::path relative = it->path().lexically_relative(root);
        if (Hidden(relative)) {
            if (it->is_directory(ec)) {
                it.disable_recursion_pending();
            }
            continue;
        }
        if (!it->is_regular_file(ec)) {
            continue;
        }
        fs::path withoutExtension = relative;
        withoutExtension.replace_extension();
        const std::string path = withoutExtension.generic_string();
        if (path == kListPath || byPath.contains(path)) {
            continue;
        }
        File f;
        f.path = path;
        const std::string parent = relative.parent_path().generic_string();
        f.dire = parent.empty() ? std::string() : parent + "/";
        f.name = withoutExtension.filename().string();
        byPath.emplace(path, std::move(f));
    }
    if (ec) {
        return eng::ResultOf<ResourceFiles>::Fail("cannot list " + root.string() + ": " + ec.message());
    }

    // Ids per folder: explicit numbers first, then the rest after the folder's largest number.
    std::map<std::string, std::vector<File*>> byFolder;
    for (auto& [path, f] : byPath) {
        byFolder[f.dire].push_back(&f);
    }
    for (auto& [folder, members] : byFolder) {
        std::map<int, std::string> used;
        int largest = -1;
        std::vector<File*> unnumbered;
        for (File* f : members) {
            std::optional<int> id;
            std::string_view rest = f->name;
            while (true) {
                const std::size_t cut = rest.find('_');
                const std::string_view part = rest.substr(0, cut);
                if (AllDigits(part) && part.size() <= 9) {
                    if (!id) {
                        id = std::stoi(std::string(part));
                    }
                } else if (!part.empty()) {
                    f->tags.push_back(eng::AsciiLower(part));
                }
                if (cut == std::string_view::npos) {
                    break;
                }
                rest.remove_prefix(cut + 1);
            }
            if (!id) {
                unnumbered.push_back(f);
                continue;
            }
            if (auto [it, fresh] = used.emplace(*id, f->path); !fresh) {
                return eng::ResultOf<ResourceFiles>::Fail("id " + std::to_string(*id) + " is used by both " +
                                                          it->second + " and " + f->path);
            }
            f->ids.push_back(*id);
            largest = std::max(largest, *id);
        }
        for (File* f : unnumbered) {
            f->ids.push_back(++largest);
        }
    }

    ResourceFiles list;
    for (auto& [path, f] : byPath) {
        list.files.push_back(std::move(f));
    }
    return list;
}

std::string ResourceFiles::ToJsonText() const {
    eng::JsonWriter w(eng::WriteOptions{.pretty = true});
    w.BeginObject();
    w.Key("version");
    w.Value(version);
    w.Key("justFilesWithId");
    w.Value(justFilesWithId);
    w.Key("files");
    eng::WriteJson(w, files);
    w.EndObject();
    return w.TakeText();
}

} // namespace Torvik
