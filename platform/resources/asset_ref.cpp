#include "platform/resources/asset_ref.h"

#include "platform/base/log.h"
#include "platform/resources/template_field_context.h"

namespace eng::asset_detail {

bool ReadPath(const json::Value& value, std::string& path, ReadContext& context) {
    const json::Value* asset = value.IsObject() ? value.Find("asset") : nullptr;
    if (asset == nullptr) {
        context.TypeError("an asset reference ({\"asset\": path})", value);
        return false;
    }
    if (!asset->IsString()) {
        auto scope = context.Member("asset");
        context.TypeError("a string", *asset);
        return false;
    }
    auto normalized = Resources::NormalizePath(asset->AsString());
    if (!normalized) {
        context.Error("asset \"" + asset->AsString() + "\": " + normalized.Message());
        return false;
    }
    path = asset->AsString();
    return true;
}

void Missing(const std::string& path, const std::string& reason, ReadContext& context) {
    const std::string message = "asset \"" + path + "\" not loaded: " + reason;
    if (TemplateFieldContext* c = TemplateFieldContext::Current()) {
        c->Warning(context, message);
    } else {
        const std::string where = context.Path();
        Log::Warning(where.empty() ? message : where + ": " + message);
    }
}

void Write(JsonWriter& writer, const std::string& path) {
    if (path.empty()) {
        writer.Null();
        return;
    }
    writer.BeginObject();
    writer.Key("asset");
    writer.Value(path);
    writer.EndObject();
}

} // namespace eng::asset_detail
