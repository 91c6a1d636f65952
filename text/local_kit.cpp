/*
 * Looks up translated texts in one process-wide table and keeps the chosen language in the
 * preferences. RegisterStartupHooks has to run before start-up: it queues OnRuntimeInitialize,
 * which reads the saved language and passes each string file to LoadFromJson. From then on Get
 * picks a key's text by the current index, for direct callers and, through FromTable, for
 * StringTable. SetLanguageIndex changes the same state and then has the texts on screen read it
 * again.
 */
#include "text/local_kit.h"

#include "framework/http/resource_files.h"
#include "framework/ui/string_table.h"
#include "platform/base/log.h"
#include "platform/core/startup.h"
#include "platform/core/static_reset.h"
#include "platform/data/json_reader.h"
#include "platform/data/json_writer.h"
#include "platform/resources/resources.h"
#include "platform/storage/preferences.h"
#include "text/local_text.h"

namespace Torvik {

namespace {

constexpr std::size_t kInitialKeys = 64;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Removes raw carriage return bytes, so "\r\n" becomes "\n". An escape written in the JSON as a
// backslash and an r is two other characters and survives.
std::string Cleaned(std::string_view json) {
    if (json.starts_with(kByteOrderMark)) {
        json.remove_prefix(kByteOrderMark.size());
    }
    std::string out;
    out.reserve(json.size());
    for (char c : json) {
        if (c != '\r') {
            out += c;
        }
    }
    return out;
}

std::string ItemText(const eng::json::Value& item) {
    if (item.IsString()) {
        return item.AsString();
    }
    if (item.IsNumber() || item.IsBool()) {
        return eng::json::Write(item);
    }
    return {};
}

std::string FromTable(std::string_view key) {
    return LocalKit::Get(key);
}

} // namespace

LocalKit::Table& LocalKit::State() {
    static Table table = [] {
        // Registered once, together with the table. The inner lambda calls State() when the reset
        // runs, not here, where the static is still being initialized and a nested call would
        // re-enter it.
        eng::RegisterStaticReset([] {
            Table& t = State();
            t.strings.clear();
            t.rtl = false;
            t.index = 0;
        });
        Table t;
        t.strings.reserve(kInitialKeys);
        return t;
    }();
    return table;
}

std::string LocalKit::Get(std::string_view key) {
    const Table& t = State();
    const auto it = t.strings.find(std::string(key));
    if (it == t.strings.end() || t.index < 0 || static_cast<std::size_t>(t.index) >= it->second.size()) {
        return std::string(key);
    }
    return it->second[static_cast<std::size_t>(t.index)];
}

bool LocalKit::Exist(std::string_view key) {
    return State().strings.contains(std::string(key));
}

void LocalKit::SetLanguageIndex(int languageIndex, bool rtl) {
    Table& t = State();
    eng::Preferences& prefs = eng::Preferences::Current();
    t.rtl = rtl;
    prefs.SetInt(kRtlKey, rtl ? 1 : 0);
    t.index = languageIndex;
    prefs.SetInt(kIndexKey, languageIndex);
    // Last, because the texts read the index and direction back from State() while they refresh.
    LocalText::LanguageChanged();
}

eng::Result LocalKit::LoadFromJson(std::string_view json) {
    auto parsed = eng::json::Parse(Cleaned(json));
    if (!parsed.IsOk()) {
        return eng::Result::Fail(parsed.Message());
    }
    if (!parsed->IsObject()) {
        return eng::Result::Fail("a string file holds one object, not " +
                                 std::string(eng::json::TypeDescription(parsed->Type())));
    }
    // The table is touched only after parsing and the type check, which is why a failed file
    // leaves it unchanged.
    Table& t = State();
    for (const eng::json::Member& member : parsed->Members()) {
        if (!member.value.IsArray()) {
            eng::Log::Warning("LocalKit: the texts of \"" + member.name + "\" are not an array; key skipped");
            continue;
        }
        std::vector<std::string> texts;
        texts.reserve(member.value.size());
        for (const eng::json::Value& item : member.value.Items()) {
            texts.push_back(ItemText(item));
        }
        // Replaces the whole list without merging columns: after ["a", "b"], a later ["c"] leaves
        // no text at index 1, and Get answers with the key there.
        t.strings.insert_or_assign(member.name, std::move(texts));
    }
    return eng::Result::Ok();
}

void LocalKit::OnRuntimeInitialize() {
    Table& t = State();
    t.strings.clear();
    const eng::Preferences& prefs = eng::Preferences::Current();
    // Set directly instead of through SetLanguageIndex, so nothing is written back and no text is
    // refreshed.
    t.rtl = prefs.GetInt(kRtlKey, 0) > 0;
    t.index = prefs.GetInt(kIndexKey, 0);
    for (const ResourceFiles::File& file : ResourceFiles::FindAll(kFolder, true)) {
        auto text = eng::Resources::LoadText(file.path);
        if (!text.IsOk()) {
            eng::Log::Warning("LocalKit: " + file.path + " skipped: " + text.Message());
            continue;
        }
        if (eng::Result loaded = LoadFromJson(*text); !loaded.IsOk()) {
            eng::Log::Warning("LocalKit: " + file.path + " skipped: " + loaded.Message());
        }
    }
}

void LocalKit::RegisterStartupHooks() {
    // Takes effect at once; until the files are loaded, lookups answer with the key itself.
    StringTable::SetSource(&FromTable);
    eng::Startup::Add(eng::StartupPhase::AfterCodeLoaded, "LocalKit.OnRuntimeInitialize",
                      &LocalKit::OnRuntimeInitialize);
}

} // namespace Torvik
