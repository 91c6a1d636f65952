#include "platform/resources/resources.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "platform/base/log.h"
#include "platform/core/world.h"
#include "platform/resources/template.h"

namespace eng {

namespace {

namespace fs = std::filesystem;

struct LoaderEntry {
    std::string extension; // with the dot
    std::function<ResultOf<std::shared_ptr<void>>(const AssetFile&)> load;
};

struct State {
    std::recursive_mutex mutex;
    bool rootKnown = false;
    fs::path root;
    std::unordered_map<std::type_index, std::vector<LoaderEntry>> loaders;
    std::map<std::pair<std::string, std::type_index>, std::shared_ptr<void>> cache;
};

void AddBuiltInLoaders(State& s) {
    s.loaders[std::type_index(typeid(Template))].push_back(
        LoaderEntry{".json", [](const AssetFile& file) -> ResultOf<std::shared_ptr<void>> {
                        auto text = ReadAllText(file.file);
                        if (!text) {
                            return ResultOf<std::shared_ptr<void>>::Fail(text.Message());
                        }
                        TemplateSource source;
                        source.path = file.path;
                        source.fileName = file.displayName;
                        auto t = Template::Parse(*text, std::move(source));
                        if (!t) {
                            return ResultOf<std::shared_ptr<void>>::Fail(t.Message());
                        }
                        return std::shared_ptr<void>(std::move(*t));
                    }});
}

State& GetState() {
    static State* state = [] {
        auto* s = new State(); // never freed: assets may be released by other statics' destructors
        AddBuiltInLoaders(*s);
        RegisterStaticReset([] { Resources::ResetForTests(false); });
        return s;
    }();
    return *state;
}

fs::path ExecutableDir() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : exe.parent_path();
}

bool IsDirectory(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

bool IsFile(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

bool EndsWith(std::string_view s, std::string_view suffix) {
    return s.size() > suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// The extension of the last segment ("a/b.png" -> ".png"), or "".
std::string_view ExtensionOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash) || dot == 0 ||
        (slash != std::string_view::npos && dot == slash + 1)) {
        return {};
    }
    return path.substr(dot);
}

fs::path CurrentRoot(State& s) {
    if (!s.rootKnown) {
        s.rootKnown = true;
        auto found = Resources::FindRoot();
        if (found) {
            s.root = *found;
        } else {
            Log::Warning("Resources: " + found.Message());
        }
    }
    return s.root;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The root

ResultOf<fs::path> Resources::FindRoot(const RootSearch& search) {
    auto explicitDir = [](const std::string& dir, const std::string& what) -> ResultOf<fs::path> {
        if (!IsDirectory(dir)) {
            return ResultOf<fs::path>::Fail(what + " " + dir + " is not a directory");
        }
        return fs::absolute(fs::path(dir)).lexically_normal();
    };
    if (!search.switchDir.empty()) {
        return explicitDir(search.switchDir, "--resources");
    }
    std::string env;
    if (search.environmentDir) {
        env = *search.environmentDir;
    } else if (const char* e = std::getenv("ORRA_RESOURCES")) {
        env = e;
    }
    if (!env.empty()) {
        return explicitDir(env, "ORRA_RESOURCES=");
    }
    const fs::path exe = search.executableDir.empty() ? ExecutableDir() : search.executableDir;
    std::string tried;
    for (const fs::path& candidate :
         {exe / "resources", exe / ".." / "resources", exe / ".." / "share" / "orra" / "resources"}) {
        if (IsDirectory(candidate)) {
            return fs::absolute(candidate).lexically_normal();
        }
        tried += (tried.empty() ? "" : ", ") + candidate.lexically_normal().string();
    }
    return ResultOf<fs::path>::Fail("no resources folder found (looked in " + tried + ")");
}

Result Resources::Configure(const RootSearch& search) {
    auto found = FindRoot(search);
    if (!found) {
        return Result::Fail(found.Message());
    }
    SetRoot(*found);
    return Result::Ok();
}

void Resources::SetRoot(fs::path root) {
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    s.root = std::move(root);
    s.rootKnown = true;
    s.cache.clear();
}

fs::path Resources::Root() {
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    return CurrentRoot(s);
}

// ---------------------------------------------------------------------------------------------
// Paths

ResultOf<std::string> Resources::NormalizePath(std::string_view path, bool allowRoot) {
    using R = ResultOf<std::string>;
    if (path.find('\\') != std::string_view::npos) {
        return R::Fail("refused: use '/' to separate folders");
    }
    if (path.find('\0') != std::string_view::npos) {
        return R::Fail("refused: the path contains a NUL character");
    }
    if (!path.empty() && path.front() == '/') {
        return R::Fail("refused: an absolute path");
    }
    if (path.size() >= 2 && path[1] == ':') {
        return R::Fail("refused: a drive path");
    }
    std::vector<std::string_view> parts;
    std::string_view rest = path;
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (part.empty() || part == ".") {
            continue;
        }
        if (part == "..") {
            if (parts.empty()) {
                return R::Fail("refused: the path leaves the resources folder");
            }
            parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string out;
    for (std::string_view part : parts) {
        if (!out.empty()) {
            out += '/';
        }
        out += part;
    }
    if (out.empty() && !allowRoot) {
        return R::Fail("refused: an empty path");
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Loading

void Resources::RegisterErased(std::type_index type, std::initializer_list<std::string_view> extensions,
                               ErasedLoader loader) {
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    std::vector<LoaderEntry>& list = s.loaders[type];
    for (std::string_view ext : extensions) {
        std::string e = ext.empty() || ext.front() == '.' ? std::string(ext) : "." + std::string(ext);
        list.erase(std::remove_if(list.begin(), list.end(), [&](const LoaderEntry& l) { return l.extension == e; }),
                   list.end());
        list.push_back(LoaderEntry{e, loader});
    }
}

Resources::Outcome Resources::LoadErased(std::string_view path, std::type_index type, std::string* error) {
    auto fail = [&](std::string message, bool missing) {
        if (error != nullptr) {
            *error = std::move(message);
        } else if (!missing) {
            Log::Error(message);
        }
        return Outcome{};
    };
    auto normalized = NormalizePath(path);
    if (!normalized) {
        return fail("resource \"" + std::string(path) + "\": " + normalized.Message(), false);
    }
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    auto loaders = s.loaders.find(type);
    if (loaders == s.loaders.end() || loaders->second.empty()) {
        return fail("no loader is registered for the type of \"" + *normalized + "\"", true);
    }
    // A path given with one of the type's extensions is cached under its plain form.
    std::string key = *normalized;
    std::string givenExtension;
    for (const LoaderEntry& l : loaders->second) {
        if (EndsWith(key, l.extension)) {
            givenExtension = l.extension;
            key.resize(key.size() - l.extension.size());
            break;
        }
    }
    auto cached = s.cache.find({key, type});
    if (cached != s.cache.end()) {
        return Outcome{cached->second};
    }
    const fs::path root = CurrentRoot(s);
    if (root.empty()) {
        return fail("not found: " + *normalized + " (no resources folder)", true);
    }
    // Copied: a loader may register others (or load nested assets) while it runs.
    const std::vector<LoaderEntry> entries = loaders->second;
    for (const LoaderEntry& l : entries) {
        if (!givenExtension.empty() && l.extension != givenExtension) {
            continue;
        }
        AssetFile file{key, root / (key + l.extension), key + l.extension};
        if (!IsFile(file.file)) {
            continue;
        }
        auto loaded = l.load(file);
        if (!loaded) {
            return fail(loaded.Message(), false);
        }
        s.cache[{key, type}] = *loaded;
        return Outcome{std::move(*loaded)};
    }
    return fail("not found: " + *normalized, true);
}

ResultOf<std::string> Resources::LoadText(std::string_view path) {
    auto normalized = NormalizePath(path);
    if (!normalized) {
        return ResultOf<std::string>::Fail("resource \"" + std::string(path) + "\": " + normalized.Message());
    }
    const fs::path root = Resources::Root();
    if (!root.empty()) {
        std::vector<std::string> candidates;
        if (!ExtensionOf(*normalized).empty()) {
            candidates.push_back(*normalized);
        }
        candidates.push_back(*normalized + ".json");
        candidates.push_back(*normalized + ".txt");
        for (const std::string& c : candidates) {
            if (IsFile(root / c)) {
                return ReadAllText(root / c);
            }
        }
    }
    return ResultOf<std::string>::Fail("not found: " + *normalized);
}

bool Resources::Exists(std::string_view path) {
    auto normalized = NormalizePath(path);
    if (!normalized) {
        return false;
    }
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    const fs::path root = CurrentRoot(s);
    if (root.empty()) {
        return false;
    }
    if (!ExtensionOf(*normalized).empty() && IsFile(root / *normalized)) {
        return true;
    }
    std::set<std::string> extensions{".txt"};
    for (const auto& [type, list] : s.loaders) {
        for (const LoaderEntry& l : list) {
            extensions.insert(l.extension);
        }
    }
    return std::any_of(extensions.begin(), extensions.end(),
                       [&](const std::string& e) { return IsFile(root / (*normalized + e)); });
}

std::vector<std::string> Resources::List(std::string_view folder) {
    std::vector<std::string> out;
    auto normalized = NormalizePath(folder, true);
    const fs::path root = Resources::Root();
    if (!normalized || root.empty()) {
        return out;
    }
    auto files = ListFiles(normalized->empty() ? root : root / *normalized);
    if (!files) {
        return out;
    }
    std::set<std::string> names;
    for (const fs::path& f : *files) {
        const std::string name = f.filename().string();
        if (name.empty() || name.front() == '.') {
            continue;
        }
        const std::string stem = f.stem().string();
        names.insert(normalized->empty() ? stem : *normalized + "/" + stem);
    }
    out.assign(names.begin(), names.end());
    return out;
}

std::size_t Resources::UnloadUnusedAssets() {
    State& s = GetState();
    std::unique_lock lock(s.mutex);
    std::size_t dropped = 0;
    // Dropping a template releases the templates it nests, which may then be unused too. The dropped
    // assets are released after the lock, in case their destructors come back here.
    std::vector<std::shared_ptr<void>> released;
    for (bool again = true; again;) {
        again = false;
        for (auto it = s.cache.begin(); it != s.cache.end();) {
            if (it->second.use_count() == 1) {
                released.push_back(std::move(it->second));
                it = s.cache.erase(it);
                ++dropped;
                again = true;
            } else {
                ++it;
            }
        }
        if (again) {
            // Release now so that assets they held drop to a single owner for the next pass.
            lock.unlock();
            released.clear();
            lock.lock();
        }
    }
    return dropped;
}

std::size_t Resources::CachedCount() {
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    return s.cache.size();
}

// ---------------------------------------------------------------------------------------------
// Templates

ResultOf<SceneObject*> Resources::TryInstantiate(std::string_view path, Transform* parent) {
    auto t = TryLoad<Template>(path);
    if (!t) {
        return ResultOf<SceneObject*>::Fail(t.Message());
    }
    return eng::TryInstantiate(**t, parent);
}

SceneObject* Resources::Instantiate(std::string_view path, Transform* parent) {
    auto r = TryInstantiate(path, parent);
    if (!r) {
        Log::Error(r.Message());
        return nullptr;
    }
    return *r;
}

ResultOf<std::vector<SceneObject*>> Resources::LoadScene(std::string_view path) {
    using R = ResultOf<std::vector<SceneObject*>>;
    auto t = TryLoad<Template>(path);
    if (!t) {
        return R::Fail(t.Message());
    }
    World& world = World::Current();
    auto roots = BuildDetached(**t, world);
    if (!roots) {
        return roots;
    }
    const std::string& p = (*t)->Path();
    world.ChangeScene(p.substr(p.rfind('/') == std::string::npos ? 0 : p.rfind('/') + 1));
    world.Attach(*roots, nullptr);
    return roots;
}

void Resources::ResetForTests(bool loaders) {
    State& s = GetState();
    std::vector<std::shared_ptr<void>> released;
    {
        std::lock_guard lock(s.mutex);
        for (auto& [key, asset] : s.cache) {
            released.push_back(std::move(asset));
        }
        s.cache.clear();
        s.rootKnown = false;
        s.root.clear();
        if (loaders) {
            s.loaders.clear();
            AddBuiltInLoaders(s);
        }
    }
}

} // namespace eng
