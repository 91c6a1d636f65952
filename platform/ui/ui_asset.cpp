#include "platform/ui/ui_asset.h"

namespace eng {

void JsonTraits<UiAsset>::Write(JsonWriter& writer, const UiAsset& value) {
    if (value.path.empty()) {
        writer.Null();
        return;
    }
    writer.BeginObject();
    writer.Key("asset");
    writer.Value(value.path);
    writer.EndObject();
}

bool JsonTraits<UiAsset>::Read(const json::Value& value, UiAsset& out, ReadContext& context) {
    if (value.IsNull()) {
        out = UiAsset();
        return true;
    }
    if (value.IsString()) {
        out = UiAsset(value.AsString());
        return true;
    }
    const json::Value* path = value.IsObject() ? value.Find("asset") : nullptr;
    if (path == nullptr) {
        context.TypeError("an asset path or {\"asset\": path}", value);
        return false;
    }
    if (!path->IsString()) {
        auto scope = context.Member("asset");
        context.TypeError("a string", *path);
        return false;
    }
    out = UiAsset(path->AsString());
    return true;
}

} // namespace eng
