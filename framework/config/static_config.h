#pragma once
// Configuration assets: designer-authored records packaged under "Configs/" and reached through one
// static accessor of their class.
//
//     struct Gameplay : Torvik::StaticConfig<Gameplay> {
//         float speed = 4.0f;
//         ENG_FIELDS(speed)
//         void OnInitialize() override { model = LoadData(Model{}); }
//     };
//     float s = Gameplay::Instance().speed;          // loads "Configs/Gameplay" once
//
// StaticConfig<T, FIELNAME> takes its file name from FIELNAME's short type name (namespace and template
// arguments dropped), so `StaticConfig<Config, InfrastructureConfig>` reads "Configs/InfrastructureConfig"
// while the game's `StaticConfig<Config>` reads "Configs/Config". The member "version" of the file is read
// for every asset (a class need not list it in its ENG_FIELDS).
//
// An asset that is missing or does not parse is a packaging error: it is logged and the class's
// constructor defaults stand in, so the game keeps running. OnInitialize runs exactly once per load, after
// the instance is stored (so it may call Instance() and LoadData() without recursing); an exception from
// it is logged and the instance is kept.
//
// Each asset may keep one changeable data object in local storage under its name followed by its version
// ("Config1"), in the wrapped form of PlayerPrefsEx. Raising `version` makes older data invisible and
// leaves its file in place. A stored data object that is damaged reads as the default passed to LoadData
// (logged), never as an exception out of Instance().
//
// Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>

#include "framework/config/player_prefs_ex.h"
#include "platform/data/fields.h"

namespace Torvik {

// "Torvik::Core" -> "Core", "ns::Box<int>" -> "Box", "Outer::Inner" -> "Inner".
std::string ShortTypeName(const std::type_info& type);
template <class T>
std::string ShortTypeName() {
    return ShortTypeName(typeid(T));
}

class StaticConfigBase {
public:
    virtual ~StaticConfigBase() = default;

    // Version of the stored data object; part of its storage key.
    int version = 1;

    // The asset's file name ("Config"); empty until loaded.
    const std::string& Name() const { return name_; }

    // Runs once right after the asset has been loaded.
    virtual void OnInitialize() {}

    // The document of "Configs/<fileName>" through the resources layer, or why there is none.
    static eng::ResultOf<eng::json::Value> LoadAssetDocument(std::string_view fileName);

protected:
    // Fills `asset` from the document of "Configs/<fileName>": logs a packaging error and leaves the
    // defaults when the file is missing or unreadable. `read` fills the subclass's own fields.
    static void LoadInto(StaticConfigBase& asset, std::string_view fileName,
                         const std::function<eng::Result(const eng::json::Value&)>& read);
    static void RunInitialize(StaticConfigBase& asset);
    static void ReportDamagedData(std::string_view key, const std::exception& error);
    // Adds a reset of one class's instance to the world's static reset (once per class).
    static void RegisterReset(void (*reset)());

private:
    std::string name_;
};

template <class T, class FIELNAME = T>
class StaticConfig : public StaticConfigBase {
public:
    // The loaded asset; loads and initialises it on first use.
    static T& Instance() {
        if (!instance) {
            auto asset = std::make_unique<T>();
            LoadInto(*asset, FileName(), [&](const eng::json::Value& doc) -> eng::Result {
                if constexpr (eng::HasJsonFields<T>) {
                    return eng::ReadValue(doc, *asset);
                } else {
                    return eng::Result::Ok();
                }
            });
            instance = std::move(asset);
            RegisterReset(&ResetInstance);
            RunInitialize(*instance);
        }
        return *instance;
    }

    // The short name of FIELNAME: the asset's file name below "Configs/".
    static const std::string& FileName() {
        static const std::string name = ShortTypeName<FIELNAME>();
        return name;
    }

    // Forgets the loaded asset; the next Instance() loads it again.
    static void ResetInstance() { instance.reset(); }

protected:
    // Stores `data` as this asset's data object.
    template <class D>
    static void SaveData(const D& data) {
        PlayerPrefsEx::SetObject(DataKey(), data);
    }

    // The stored data object, or `defaultObj` when none is stored or the stored one is damaged.
    template <class D>
    static D LoadData(D defaultObj) {
        const std::string key = DataKey();
        try {
            return PlayerPrefsEx::GetObject<D>(key, defaultObj);
        } catch (const std::exception& e) {
            ReportDamagedData(key, e);
            return defaultObj;
        }
    }

    // The asset's name followed by its version in decimal ("Config1"); forces Instance().
    static std::string DataKey() {
        const T& asset = Instance();
        return asset.Name() + std::to_string(asset.version);
    }

    inline static std::unique_ptr<T> instance;
};

} // namespace Torvik
