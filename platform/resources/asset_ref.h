#pragma once
// A component field that holds a loaded asset, written in templates as {"asset": "Sprites/ok"}.
//
// Reading loads the asset through Resources (cached, so many clones share one copy). A path that is
// refused (absolute, climbing above the root) or a malformed value is an error located at the field; an
// asset that does not exist, or has no loader, is a warning and leaves the path set with no asset, so a
// missing picture does not cost the whole screen.

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/data/fields.h"
#include "platform/resources/resources.h"

namespace eng {

template <class T>
class AssetRef {
public:
    AssetRef() = default;
    AssetRef(std::string path, std::shared_ptr<T> asset) : path_(std::move(path)), asset_(std::move(asset)) {}
    // Loads through Resources; the result has the path even when the asset is missing.
    static AssetRef Load(std::string_view path) { return AssetRef(std::string(path), Resources::Load<T>(path)); }

    const std::string& Path() const { return path_; }
    T* Get() const { return asset_.get(); }
    const std::shared_ptr<T>& Shared() const { return asset_; }
    T* operator->() const { return asset_.get(); }
    T& operator*() const { return *asset_; }
    explicit operator bool() const { return asset_ != nullptr; }
    void Reset() {
        path_.clear();
        asset_.reset();
    }

private:
    std::string path_;
    std::shared_ptr<T> asset_;
};

namespace asset_detail {
// The path of an {"asset": "..."} value, or false after an error.
bool ReadPath(const json::Value& value, std::string& path, ReadContext& context);
void Missing(const std::string& path, const std::string& reason, ReadContext& context);
void Write(JsonWriter& writer, const std::string& path);
} // namespace asset_detail

template <class T>
struct JsonTraits<AssetRef<T>> {
    static void Write(JsonWriter& writer, const AssetRef<T>& ref) { asset_detail::Write(writer, ref.Path()); }
    static bool Read(const json::Value& value, AssetRef<T>& out, ReadContext& context) {
        if (value.IsNull()) {
            out.Reset();
            return true;
        }
        std::string path;
        if (!asset_detail::ReadPath(value, path, context)) {
            return false;
        }
        auto loaded = Resources::TryLoad<T>(path);
        if (!loaded) {
            asset_detail::Missing(path, loaded.Message(), context);
            out = AssetRef<T>(std::move(path), nullptr);
            return true;
        }
        out = AssetRef<T>(std::move(path), std::move(*loaded));
        return true;
    }
};

} // namespace eng
