#include "framework/config/static_config.h"

#include <cxxabi.h>

#include <set>

#include "platform/core/static_reset.h"
#include "platform/resources/resources.h"

namespace Torvik {

std::string ShortTypeName(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                     std::free);
    std::string full = status == 0 && demangled ? std::string(demangled.get()) : std::string(type.name());
    // Template arguments may hold "::" of their own: cut them before looking for the last scope.
    if (std::size_t angle = full.find('<'); angle != std::string::npos) {
        full.resize(angle);
    }
    if (std::size_t scope = full.rfind("::"); scope != std::string::npos) {
        full.erase(0, scope + 2);
    }
    return full;
}

eng::ResultOf<eng::json::Value> StaticConfigBase::LoadAssetDocument(std::string_view fileName) {
    const std::string path = "Configs/" + std::string(fileName);
    eng::ResultOf<std::string> text = eng::Resources::LoadText(path);
    if (!text) {
        return eng::ResultOf<eng::json::Value>::Fail(text.Message());
    }
    eng::ResultOf<eng::json::Value> doc = eng::json::Parse(*text);
    if (!doc) {
        return eng::ResultOf<eng::json::Value>::Fail(path + ": " + doc.Message());
    }
    return doc;
}

void StaticConfigBase::LoadInto(StaticConfigBase& asset, std::string_view fileName,
                                const std::function<eng::Result(const eng::json::Value&)>& read) {
    asset.name_ = std::string(fileName);
    eng::ResultOf<eng::json::Value> doc = LoadAssetDocument(fileName);
    if (!doc) {
        eng::Log::Error("Configuration asset \"Configs/" + asset.name_ +
                        "\" is not packaged or unreadable; using its defaults (" + doc.Message() + ")");
        return;
    }
    eng::ReadContext context;
    eng::ReadMember(*doc, "version", asset.version, context);
    eng::Result fields = read(*doc);
    if (!context.Ok()) {
        eng::Log::Error("Configuration asset \"Configs/" + asset.name_ + "\": " + context.Errors().front().Text());
    }
    if (!fields) {
        // Everything readable was filled in; the rest keeps its defaults.
        eng::Log::Error("Configuration asset \"Configs/" + asset.name_ + "\": " + fields.Message());
    }
}

void StaticConfigBase::RunInitialize(StaticConfigBase& asset) {
    try {
        asset.OnInitialize();
    } catch (const std::exception& e) {
        eng::Log::Error("Configuration asset \"Configs/" + asset.name_ + "\": OnInitialize failed: " + e.what());
    }
}

void StaticConfigBase::ReportDamagedData(std::string_view key, const std::exception& error) {
    eng::Log::Error("Stored data of configuration \"" + std::string(key) + "\" is damaged; using the asset's values (" +
                    error.what() + ")");
}

void StaticConfigBase::RegisterReset(void (*reset)()) {
    static std::set<void (*)()> registered;
    if (registered.insert(reset).second) {
        eng::RegisterStaticReset(reset);
    }
}

} // namespace Torvik
